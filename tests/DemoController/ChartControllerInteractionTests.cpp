// The chart controller as the chart's delegate, headless on the recording
// back end with a fake clock: selection with tooltips, labels and the
// doughnut zoom, hover colours, the tooltip texts and their translated
// formats, the replay and the pie rotation, the hover switch and the reset
// of the view by type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChartController.h"
#include "ChartControllerTestSupport.h"
#include "DemoColorSchemes.h"
#include "DemoTextFormat.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "NColor.h"
#include "VistraAccess.h"
#include "VistraBrush.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"

namespace chartcontrollerinteractiontests {

using chartcontrollertest::Highlight;

// Drives a real chart controller without a window by calling its delegate methods directly, as the
// chart would on a tap or a hover. The Ground fixture joins the parts: the chart runs on a
// recording back end, highlights land in a vector, delayed calls queue in FakeClock, and this Lock
// notes what the controller asks of its window. Tests act, then compare those records with exact
// expected lists, so they clear a record first when earlier steps may have filled it. The wave
// test builds its own setup instead, since it needs highlights that really progress over time.
struct Lock final : demo::ChartProtocol {
    std::vector<bool> locks;
    void lockUI(bool locked) override { locks.push_back(locked); }
    void changeColorTheme() override { ++themeChanges; }
    int themeChanges = 0;
};

// Delayed calls wait in the fake clock until the test runs them.
struct FakeClock {
    struct Call {
        double seconds;
        std::function<void()> call;
    };
    std::vector<Call> pending;
    // Runs the oldest waiting call and answers its delay.
    double runNext()
    {
        EXPECT_FALSE(pending.empty());
        // EXPECT_FALSE reports the failure but carries on, so this guard keeps front() from being
        // called on an empty vector. The -1 cannot be mistaken for a real delay.
        if (pending.empty())
            return -1;
        // The call is moved out and erased before it runs, because it may schedule a follow-up.
        // That push_back can reallocate the vector and would invalidate a reference to the running
        // entry.
        Call next = std::move(pending.front());
        pending.erase(pending.begin());
        next.call();
        return next.seconds;
    }
};

// A controller on the recording back end that records its highlights and
// keeps its delayed calls in a fake clock; translations from a table.
struct Ground {
    // Builds in the order the controller needs: services first, because create() takes them, then
    // the lock and the data sizes, then the 3D and tooltip settings, and last changeChartType,
    // which builds the chart with all of that in place.
    explicit Ground(int64_t type, bool in3D = false, int64_t seriesCount = 3, int64_t yearsCount = 5)
    {
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        demo::ChartServices services = demo::defaultChartServices();
        // The lambda captures this and writes to the member clock, so a Ground must stay at one
        // address; copying is deleted below for that reason.
        services.performAfterDelay = [this](double seconds, std::function<void()> call) {
            clock.pending.push_back({seconds, std::move(call)});
        };
        chartcontrollertest::recordHighlightsAndTranslate(services, highlights, translations);
        controller = demo::ChartController::create(chart, services);
        chartcontrollertest::prepareController(*controller, &lock, seriesCount, yearsCount);
        controller->setDrawIn3D(in3D);
        controller->setShowTooltips(true);
        controller->changeChartType(type, 1);
        // Drops whatever building the chart recorded, so a test sees the highlights of its own
        // actions. The lock history and the pending calls are not cleared here.
        highlights.clear();
    }
    // Releases the controller before the chart, then drains the main thread queue while the
    // members still exist. Lock, clock and highlights are declared after the controller and would
    // otherwise be destroyed before it, leaving its callbacks with dangling references.
    ~Ground()
    {
        controller.reset();
        chart.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    Ground(const Ground&) = delete;
    Ground& operator=(const Ground&) = delete;

    // Uses at() for both lookups, so a wrong index throws and fails the test instead of reading
    // out of bounds.
    std::shared_ptr<vistra::VistraPoint> pointAt(size_t series, size_t index) const
    {
        return (*chart->series().at(series)->points()).at(index);
    }
    // Passing a null point stands for a tap on empty space, which the doughnut test uses to end
    // the zoom.
    void tap(const std::shared_ptr<vistra::VistraPoint>& point)
    {
        controller->chartDelegatePointOfChartSelected(*chart, point);
    }
    void hover(const std::shared_ptr<vistra::VistraPoint>& point, uint64_t phase)
    {
        controller->chartDelegatePointOfChartHoveredPhase(*chart, point, phase);
    }

    // Maps an English format to its translation. Tests fill it after the constructor has run and
    // still see the effect, so the lookup has to read this very map, not a copy taken at setup.
    std::map<std::string, std::string> translations;
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<demo::ChartController> controller;
    Lock lock;
    FakeClock clock;
    std::vector<Highlight> highlights;
};

// An unset colour matches nothing. Red, green and blue may differ by less than 0.001; alpha is not
// compared.
bool sameColor(const std::optional<vistra::Color>& color, float r, float g, float b)
{
    if (!color)
        return false;
    return std::fabs(color->c[0] - r) < 1e-3f && std::fabs(color->c[1] - g) < 1e-3f
        && std::fabs(color->c[2] - b) < 1e-3f;
}

std::string textOf(const std::shared_ptr<vistra::VistraTooltip>& tooltip)
{
    return tooltip && tooltip->text() ? *tooltip->text() : std::string("<none>");
}

TEST(ChartControllerSelection, TappingTheSameColumnTwiceShowsThenHidesItsTooltipAndHighlight)
{
    Ground ground(0);
    std::shared_ptr<vistra::VistraPoint> point = ground.pointAt(1, 2);
    ground.tap(point);
    ASSERT_TRUE(point->tooltip());
    EXPECT_TRUE(point->tooltip()->visible());
    char expected[96];
    // The year is looked up through the point's integer x, which is an index into the controller's
    // years and not the year itself. The series name counts from one, so series index 1 reads
    // "Series 2".
    std::snprintf(expected, sizeof expected, "Series 2\nYear = %s\nValue = %.2f",
                  ground.controller->arrayOfYears()[size_t(point->currentState()->intX())].c_str(),
                  point->currentState()->doubleY());
    EXPECT_EQ(textOf(point->tooltip()), expected);
    EXPECT_TRUE(sameColor(point->highlightColor(), 1, 0, 0));
    EXPECT_FLOAT_EQ(point->highlightShift(), 0.2f);
    // Comparing the whole vector also proves that the tap produced exactly one highlight, on this
    // point and no other.
    EXPECT_EQ(ground.highlights, (std::vector<Highlight>{{point.get(), 7, 0.5f, 0}}));
    EXPECT_EQ(ground.controller->selectedPoint(), point);
    EXPECT_EQ(ground.controller->selectedSeries(), point->series());

    ground.highlights.clear();
    ground.tap(point);
    // The tooltip is hidden but stays attached to the point, which is why the third tap below can
    // show it again.
    EXPECT_FALSE(point->tooltip()->visible());
    EXPECT_EQ(ground.highlights, (std::vector<Highlight>{{point.get(), 4, 0.5f, 0}}));
    EXPECT_EQ(ground.controller->selectedPoint(), nullptr);
    EXPECT_EQ(ground.controller->selectedSeries(), nullptr);

    // A third tap selects it again and shows the same tooltip.
    ground.tap(point);
    EXPECT_TRUE(point->tooltip()->visible());
    // Another column moves the selection; the build's clean-up drops the
    // tooltips with the selection.
    std::shared_ptr<vistra::VistraPoint> other = ground.pointAt(0, 0);
    ground.tap(other);
    EXPECT_FALSE(point->tooltip()->visible());
    EXPECT_TRUE(other->tooltip()->visible());
    // Unlike a second tap, resetPopup detaches the tooltip object, so the check is for null and
    // not for visibility.
    ground.controller->resetPopup();
    EXPECT_EQ(other->tooltip(), nullptr);
    EXPECT_EQ(ground.controller->selectedPoint(), nullptr);
}

TEST(ChartControllerSelection, DoughnutTapsShrinkTheZoomUntilAnEmptyTap)
{
    Ground ground(7);
    // Taken before the first tap, as this is the value the controller must remember and return to.
    const float zoom = ground.chart->zoom();
    ground.tap(ground.pointAt(0, 1));
    EXPECT_TRUE(ground.controller->isZoomed());
    EXPECT_FLOAT_EQ(ground.controller->prevZoom(), zoom);
    // The minimum zoom has to drop along with the zoom: from 1.0 it must end at 0.85 or lower. The
    // 1e-6 absorbs float rounding.
    EXPECT_LE(ground.chart->minZoom(), zoom * 0.85f + 1e-6f);
    // Another slice keeps the shrunk zoom and the zoom to return to.
    ground.tap(ground.pointAt(1, 0));
    EXPECT_TRUE(ground.controller->isZoomed());
    // If the second tap saved the zoom again, it would store the shrunken value, and the empty tap
    // would then return to about 0.85 of the original instead of the original.
    EXPECT_FLOAT_EQ(ground.controller->prevZoom(), zoom);
    // An empty tap restores it and clears the selection.
    ground.tap(nullptr);
    EXPECT_FALSE(ground.controller->isZoomed());
    EXPECT_EQ(ground.controller->selectedPoint(), nullptr);
}

TEST(ChartControllerSelection, WithoutTooltipsATapLabelsItsWholeSeries)
{
    Ground ground(3);
    // Ground has already switched tooltips on; turning this second setting off is what makes a tap
    // show labels instead.
    ground.controller->setLayoutTooltips(false);
    // Gives one flag per point. A point without a label counts the same as one whose label is
    // hidden.
    auto labelsShown = [&](size_t series) {
        std::vector<bool> shown;
        for (const auto& point : *ground.chart->series()[series]->points())
            shown.push_back(point->label() && point->label()->visible());
        return shown;
    };
    // Five entries, matching Ground's default yearsCount of 5.
    const std::vector<bool> all(5, true), none(5, false);
    ground.tap(ground.pointAt(0, 3));
    EXPECT_EQ(labelsShown(0), all);
    EXPECT_EQ(ground.pointAt(0, 3)->tooltip(), nullptr);
    for (const auto& point : *ground.chart->series()[0]->points()) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2f", point->currentState()->doubleY());
        EXPECT_EQ(textOf(point->label()), expected);
    }
    // The same series again changes nothing.
    std::shared_ptr<vistra::VistraTooltip> first = ground.pointAt(0, 0)->label();
    ground.tap(ground.pointAt(0, 1));
    EXPECT_EQ(labelsShown(0), all);
    EXPECT_EQ(ground.pointAt(0, 0)->label(), first);
    // Another series hides the first one's labels.
    ground.tap(ground.pointAt(2, 1));
    EXPECT_EQ(labelsShown(0), none);
    EXPECT_EQ(labelsShown(2), all);
}

TEST(ChartControllerTexts, SmallValuesPrintAsZeroWithoutSign)
{
    struct Case {
        double y;
        const char* value;
    };
    // Plain "%.2f" would print -0.0004 as "-0.00", so values this close to zero must lose their
    // sign first. The limit is exclusive: -0.001 lies on it and keeps its minus. The last case
    // shows that larger values are just rounded to two decimals.
    const Case cases[] = {
        {-0.0004, "0.00"}, {0.001, "0.00"}, {-0.001, "-0.00"}, {0.0009999, "0.00"}, {12.345, "12.35"}};
    Ground ground(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // The point is made by hand so that its y is exactly the case's value. It still belongs to
        // the first series, which supplies the name in the text.
        std::shared_ptr<vistra::VistraPoint> point = vistra::VistraPoint::create(
            vistra::VistraPointState::alignedToXZ(int64_t(1), c.y, int64_t(0)), ground.chart->series()[0]);
        point->setTooltip(vistra::VistraTooltip::create());
        ground.controller->updateTooltipText(*point);
        EXPECT_EQ(textOf(point->tooltip()), std::string("Series 1\nYear = 2010\nValue = ") + c.value);
    }
}

TEST(ChartControllerTexts, TranslatedFormatsAreUsedOnlyWithTheKeysArguments)
{
    struct Case {
        const char* translation;
        const char* text;
    };
    // A translation is accepted when its directives match those of the English key in order and
    // kind. Precision may differ, so "%.1f" is fine, and "%%" takes no argument and so does not
    // count. On a mismatch the English format is used as a whole, because formatting with the
    // wrong argument types would be undefined.
    const Case cases[] = {
        {"%@\nJahr = %@\nWert = %.1f", "Series 1\nJahr = 2010\nWert = 2.5"},
        // An integer, a text in place of a number, a missing or an extra
        // directive, a star width, a position: the English key.
        {"%@\nJahr = %d\nWert = %.2f", "Series 1\nYear = 2010\nValue = 2.50"},
        {"%@\nJahr = %@\nWert = %@", "Series 1\nYear = 2010\nValue = 2.50"},
        {"%@\nWert = %.2f", "Series 1\nYear = 2010\nValue = 2.50"},
        {"%@ %@ %.2f %s", "Series 1\nYear = 2010\nValue = 2.50"},
        {"%@ %@ %*.2f", "Series 1\nYear = 2010\nValue = 2.50"},
        {"%2$@ %1$@ %3$.2f", "Series 1\nYear = 2010\nValue = 2.50"},
        {"%@ (100%%)\n%@ = %.0f", "Series 1 (100%)\n2010 = 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        // A fresh Ground for each case keeps its table down to this one translation.
        Ground ground(0);
        ground.translations["%@\nYear = %@\nValue = %.2f"] = c.translation;
        std::shared_ptr<vistra::VistraPoint> point = vistra::VistraPoint::create(
            vistra::VistraPointState::alignedToXZ(int64_t(1), 2.5, int64_t(0)), ground.chart->series()[0]);
        point->setTooltip(vistra::VistraTooltip::create());
        ground.controller->updateTooltipText(*point);
        EXPECT_EQ(textOf(point->tooltip()), c.text);
    }
}

TEST(ChartControllerTexts, TranslatedSeriesNamesTakeTheKeysNumber)
{
    struct Case {
        const char* translation;
        const char* name;
    };
    // The key takes one integer. "%@" and "%s" expect another type and a bare "Reihe" would lose
    // the number, so all three fall back to English. Where the number stands in the text does not
    // matter.
    const Case cases[] = {
        {"Reihe %d", "Reihe 2"}, {"Reihe %@", "Series 2"},  {"Reihe %s", "Series 2"},
        {"Reihe", "Series 2"},   {"%d. Reihe", "2. Reihe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        Ground ground(0);
        ground.translations["Series %d"] = c.translation;
        EXPECT_EQ(ground.controller->seriesDataSourceNameForSeries(*ground.chart->series()[1]), c.name);
        // The constructor ran before the translation was in the table, so the stored names are
        // checked after a change of the series count. The line above checks the data source's
        // answer separately.
        ground.controller->changeNumberOfSeries(2);
        ASSERT_EQ(ground.controller->arrayOfSeriesNames().size(), 2u);
        EXPECT_EQ(ground.controller->arrayOfSeriesNames()[1], c.name);
    }
}

// The directive list is what decides whether a translation may replace its key. Flags, width and
// precision are dropped, so "%-08.3f" becomes "f", while a length modifier stays, so "%ld" becomes
// "ld". The literal "%%" yields no entry.
TEST(ChartControllerTexts, FormatDirectivesKeepLengthAndConversion)
{
    EXPECT_EQ(demo::formatDirectives("%@\nX = %.2f\n%ld%% %5d %-08.3f"),
              (std::vector<std::string>{"@", "f", "ld", "d", "f"}));
    // A star width, a positional argument and a lone percent sign at the end each become "?",
    // which matches none of the plain directives.
    EXPECT_EQ(demo::formatDirectives("%*d %1$@ %"), (std::vector<std::string>{"?", "?", "?"}));
    EXPECT_TRUE(demo::formatsTakeSameArguments("Value = %.2f", "Wert: %.3f"));
    // The comparison is textual: "lf" is not "f", even though printf reads a double for both.
    EXPECT_FALSE(demo::formatsTakeSameArguments("Value = %.2f", "Wert: %.2lf"));
    EXPECT_FALSE(demo::formatsTakeSameArguments("Series %d", "Reihe"));
}

TEST(ChartControllerHover, ColoursByTypeAndNothingOnTheSelection)
{
    {
        Ground ground(11, true);
        std::shared_ptr<vistra::VistraSeries> series = ground.chart->series()[0];
        struct Case {
            double open, close;
            float r, g;
        };
        // Equal open and close gives red just like a fall from 3 to 2; a rise from 2 to 3 gives
        // green.
        for (const Case& c : {Case{2, 2, 1, 0}, Case{3, 2, 1, 0}, Case{2, 3, 0, 1}}) {
            SCOPED_TRACE(c.close - c.open);
            auto point = vistra::VistraPoint::create(
                vistra::VistraPointState::alignedToXZ(int64_t(0), int64_t(0), 1, c.open, c.close, 4), series);
            ground.highlights.clear();
            ground.hover(point, 0);
            EXPECT_TRUE(sameColor(point->highlightColor(), c.r, c.g, 0));
            EXPECT_EQ(ground.highlights, (std::vector<Highlight>{{point.get(), 5, 0.25f, 0}}));
        }
    }
    Ground ground(0);
    std::shared_ptr<vistra::VistraPoint> point = ground.pointAt(1, 0);
    ground.hover(point, 0);
    // Scaling changes a brush in place, so the expected colour is computed on a copy; otherwise
    // the controller's own brush would change. Brush 1 belongs to series 1, where the hovered
    // point lies.
    std::shared_ptr<vistra::VistraBrush> expected = ground.controller->brushes()[1]->copy();
    expected->scaleColorHSV(1.1f, 0.5f, 2.0f);
    // Casting to a reference throws if the brush is not a solid colour, so the test fails here and
    // does not read a colour that is not there.
    const auto& color = dynamic_cast<vistra::VistraSolidColorBrush&>(*expected).color();
    ASSERT_TRUE(color);
    EXPECT_TRUE(sameColor(point->highlightColor(), color->c[0], color->c[1], color->c[2]));
    ground.hover(point, 1);
    ground.hover(point, 2);
    ground.hover(nullptr, 0);
    // Four hover calls leave just two records: the first lights the point, and the three after it
    // add a single reset between them.
    EXPECT_EQ(ground.highlights, (std::vector<Highlight>{{point.get(), 5, 0.25f, 0}, {point.get(), 0, 0.25f, 0}}));
    // The selected series is left alone.
    ground.tap(ground.pointAt(2, 0));
    ground.highlights.clear();
    // The tap was on point 0 and the hover is on point 1 of the same series, so it is the whole
    // selected series that ignores hovering, not just the tapped point.
    ground.hover(ground.pointAt(2, 1), 0);
    EXPECT_TRUE(ground.highlights.empty());
}

TEST(ChartControllerHover, SwitchByType)
{
    // Types that hover regardless of markers. The next list holds those that hover only while
    // markers are shown; a type up to 28 in neither list, such as 10, must end up off.
    const std::vector<int64_t> on = {0, 1, 6, 7, 8, 9, 11, 12, 14, 16, 20, 21, 22};
    const std::vector<int64_t> byMarkers = {2, 3, 4, 5, 15};
    Ground ground(0);
    for (int64_t type = 0; type <= 30; ++type)
        for (bool markers : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (markers ? " markers" : ""));
            // Switched on before each round so that "unchanged" can be told from "off". Without
            // it, type 28 would leave hover off and type 29 would inherit that.
            ground.chart->setHoverEnabled(true);
            ground.controller->setSeriesType(type);
            ground.controller->setShowMarkers(markers);
            ground.controller->setHoverEnabledIfNeed();
            bool expected = false;
            if (type > 28)
                expected = true; // unchanged
            else if (std::count(on.begin(), on.end(), type))
                expected = true;
            else if (std::count(byMarkers.begin(), byMarkers.end(), type))
                expected = markers;
            EXPECT_EQ(ground.chart->hoverEnabled(), expected);
        }
}

TEST(ChartControllerAnimations, ReplayDoesNothingWhileATransitionPlaysOrWhileStreaming)
{
    {
        Ground ground(0);
        // The selection serves as a probe: a replay that runs clears it, and one that is refused
        // leaves it alone.
        ground.tap(ground.pointAt(0, 0));
        ground.chart->playTransition(0.5f, false);
        ASSERT_TRUE(ground.chart->isTransitionPlaying());
        ground.controller->playAnim();
        EXPECT_EQ(ground.controller->selectedPoint(), ground.pointAt(0, 0));
        ground.chart->stopTransition();
        ASSERT_FALSE(ground.chart->isTransitionPlaying());
        ground.controller->playAnim();
        EXPECT_EQ(ground.controller->selectedPoint(), nullptr);
        EXPECT_TRUE(ground.chart->isTransitionPlaying());
    }
    Ground ground(24, true);
    // Stops any transition left over from building the chart; otherwise the check below could not
    // tell it from one started by the replay.
    ground.chart->stopTransition();
    ground.controller->playAnim();
    EXPECT_FALSE(ground.chart->isTransitionPlaying());
    // Nothing clears the queue in this test, so it also shows that building this type schedules no
    // delayed call.
    EXPECT_TRUE(ground.clock.pending.empty());
}

TEST(ChartControllerAnimations, PieRotationStepsOnTheDelayedCalls)
{
    Ground ground(22, true, 2, 6);
    ground.lock.locks.clear();
    const uint64_t mode = ground.chart->userInteractionMode();
    ground.controller->playAnim();
    EXPECT_EQ(ground.lock.locks, std::vector<bool>{true});
    // Bit 8 of the interaction mode is flipped while the rotation runs; the end of the test
    // expects it to be set again.
    EXPECT_EQ(ground.chart->userInteractionMode(), mode ^ 8u);
    ASSERT_EQ(ground.clock.pending.size(), 1u);
    EXPECT_DOUBLE_EQ(ground.clock.pending[0].seconds, 0.5);

    ground.clock.runNext();
    ASSERT_EQ(ground.clock.pending.size(), 1u);
    // The wait grows with the six points per series: 6 / 3 + 1 = 3 seconds.
    EXPECT_NEAR(ground.clock.pending[0].seconds, 6.0 / 3 + 1, 1e-9);
    // Every point lifts out in turn by its circle and falls back.
    std::vector<Highlight> expected;
    for (const auto& series : ground.chart->series())
        for (const auto& point : *series->points()) {
            // The last value grows with the point's circle: circle 0 gives 0 and circle 3 gives 3
            // * 0.5 / 1.5 = 1. The second record follows directly for the same point, so the order
            // of the pushes matters to the comparison.
            expected.push_back({point.get(), 2, 0.5f, float(point->currentState()->circle()) * 0.5f / 1.5f});
            expected.push_back({point.get(), 0, 0.5f, 0.25f});
            EXPECT_FLOAT_EQ(point->highlightShift(), 0.3f);
        }
    EXPECT_EQ(ground.highlights, expected);

    ground.clock.runNext();
    ASSERT_EQ(ground.clock.pending.size(), 1u);
    EXPECT_DOUBLE_EQ(ground.clock.pending[0].seconds, 0.5);
    ground.clock.runNext();
    // The third call schedules nothing more, so the chain is 0.5, 3 and 0.5 seconds long, and the
    // interface is unlocked at its end.
    EXPECT_TRUE(ground.clock.pending.empty());
    EXPECT_FALSE(ground.lock.locks.back());
    EXPECT_EQ(ground.chart->userInteractionMode() & 8u, 8u);
}

// The multichart's wave as the chart plays it: the highlights go through
// the chart's own transactions on a clock the test moves frame by frame,
// and the controller's delayed calls run on the same clock. Each point of
// the tapped series is dark until its turn, fully lit a sixth of a second
// after it, and dark again a third of a second after its fade began;
// columns light up red, the line's points yellow.
TEST(ChartControllerAnimations, AMultichartTapLightsEachPointInTurnThenFadesIt)
{
    constexpr double kFrame = 1.0 / 60;
    constexpr double kStep = 1.0 / 6;
    vistratest::RecordingChart recording;
    NSmartPtr<chartcontrollertest::ManualClock> clock = NNew<chartcontrollertest::ManualClock>();
    // The manual clock goes in before the chart is created, so that nothing in the chart starts on
    // real time.
    recording.manager->setClock(clock);
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
    // Holds an absolute due time, unlike FakeClock's plain delay, because here calls have to fall
    // due as frames pass.
    struct Due {
        double at;
        std::function<void()> call;
    };
    std::vector<Due> due;
    demo::ChartServices services = demo::defaultChartServices();
    services.performAfterDelay = [&](double seconds, std::function<void()> call) {
        due.push_back({clock->now() + seconds, std::move(call)});
    };
    Lock lock;
    std::shared_ptr<demo::ChartController> controller = demo::ChartController::create(chart, services);
    chartcontrollertest::prepareController(*controller, &lock, 3, 6);
    controller->changeChartType(23, 1);
    // Plays one frame: time moves first, then due calls run, then queued main thread work, and the
    // commit comes last so that changes made by those calls belong to this frame.
    auto frame = [&] {
        clock->advance(kFrame);
        while (true) {
            // The search starts over after each call, since a call may add entries and invalidate
            // iterators. The 1e-9 makes up for rounding in the summed sixtieths, which could
            // otherwise delay a call by one frame.
            auto next = std::find_if(due.begin(), due.end(), [&](const Due& d) { return d.at <= clock->now() + 1e-9; });
            if (next == due.end())
                break;
            std::function<void()> call = std::move(next->call);
            due.erase(next);
            call();
        }
        NMainThreadDispatcher::shared().runUntilIdle();
        recording.manager->commitTransaction();
    };
    // Sixty frames let one second pass, so that the animation of the type change does not mix with
    // the wave.
    for (int i = 0; i < 60; ++i)
        frame();

    const struct {
        const char* name;
        size_t series;
        float red, green, blue;
    } waves[] = {{"columns", 1, 1, 0, 0}, {"line", 2, 1, 1, 0}};
    for (const auto& wave : waves) {
        SCOPED_TRACE(wave.name);
        std::shared_ptr<vistra::VistraSeries> series = chart->series().at(wave.series);
        ASSERT_TRUE(series->points());
        std::vector<GrafonPoint*> points;
        // Collects raw pointers to the back end's points; the series held above keeps their owners
        // alive while they are used.
        for (const auto& point : *series->points())
            points.push_back(vistra::PointAccess::point3D(*point));
        ASSERT_EQ(points.size(), 6u);
        // The tap lands on the third point, yet the wave is expected to start at the first one.
        controller->chartDelegatePointOfChartSelected(*chart, series->points()->at(2));
        const double tapped = clock->now();
        // When each point was first fully lit and when it was dark again.
        std::vector<double> lit(points.size(), -1), dark(points.size(), -1);
        // 120 frames cover two seconds. The last point should be dark after 6.5 / 6 + 1 / 3, about
        // 1.42 seconds, so one wave is over before the next tap.
        for (int i = 0; i < 120; ++i) {
            frame();
            const double t = clock->now() - tapped;
            for (size_t k = 0; k < points.size(); ++k) {
                GrafonPointHighlighter* highlighter = points[k]->highlighter();
                // A point may have no highlighter yet; that counts as dark.
                const float transition = highlighter ? highlighter->colorTransitionNonatomic() : 0;
                if (t < double(k) * kStep) {
                    EXPECT_EQ(transition, 0) << "point " << k << " lit before its turn at " << t;
                }
                // Records the first fully lit frame and checks the colour there. The highlighter
                // cannot be null at this point, since a missing one reads as 0.
                if (lit[k] < 0 && transition > 0.99f) {
                    lit[k] = t;
                    const float* rgba = highlighter->currentHighlightColorNonatomic();
                    EXPECT_NEAR(rgba[0], wave.red, 1e-3);
                    EXPECT_NEAR(rgba[1], wave.green, 1e-3);
                    EXPECT_NEAR(rgba[2], wave.blue, 1e-3);
                }
                if (lit[k] >= 0 && dark[k] < 0 && transition < 0.01f)
                    dark[k] = t;
            }
        }
        for (size_t k = 0; k < points.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_GE(lit[k], 0) << "never lit";
            // Point 0 is due at 1/6 second and point 5 at one second. Three frames, 0.05 seconds,
            // are allowed either way for calls and commits that land on frame boundaries.
            EXPECT_NEAR(lit[k], double(k + 1) * kStep, 3 * kFrame);
            ASSERT_GE(dark[k], 0) << "never faded";
            // The fade begins half a step after the light is up.
            EXPECT_NEAR(dark[k], (double(k) + 1.5) * kStep + 1.0 / 3, 3 * kFrame);
        }
    }
    controller.reset();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}

TEST(ChartControllerAnimations, ViewResetsOnFunnelAndShorterZAxisNotOnA2DSeriesCount)
{
    struct Step {
        int64_t type;
        bool in3D;
        int64_t seriesCount;
        int64_t valueAxisType;
        bool reset;
    };
    // The rows build on one another, since a reset depends on the state the row before left
    // behind. In 2D, going from 3 to 5 series changes nothing, while in 3D going from 5 to 6
    // resets. Type 16 resets on entering, on repeating and on leaving. A new value axis type
    // resets once, and the same row repeated does not.
    const Step steps[] = {
        {0, false, 3, 0, false}, {0, false, 5, 0, false}, {0, true, 5, 0, false}, {0, true, 6, 0, true},
        {16, false, 6, 0, true}, {16, false, 6, 0, true}, {0, false, 6, 0, true}, {3, false, 6, 0, false},
        {3, false, 6, 1, true},  {3, false, 6, 1, false}, {0, false, 6, 1, true},
    };
    Ground ground(0, false, 3);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.type) + " " + std::to_string(s.seriesCount) + (s.in3D ? " 3D" : " 2D"));
        // The settings go in before changeChartType, which does the comparison with the previous
        // state and decides on the reset.
        ground.controller->setSeriesCount(s.seriesCount);
        ground.controller->setDrawIn3D(s.in3D);
        ground.controller->setValueAxisType(s.valueAxisType);
        // Cleared for each row so that back() below reflects this change and not an earlier one.
        ground.lock.locks.clear();
        ground.controller->changeChartType(s.type, 1);
        EXPECT_EQ(ground.controller->needUnlockUI(), s.reset);
        // The interface stays locked until the chart's animation ends.
        ASSERT_FALSE(ground.lock.locks.empty());
        EXPECT_EQ(ground.lock.locks.back(), s.reset);
        // Plays the chart's part by reporting the end of its animation, which has to release the
        // lock. For rows without a reset the interface is already unlocked and must stay so.
        ground.controller->chartDelegateChartObjectDidEndAnimating(*ground.chart, {}, 0);
        EXPECT_FALSE(ground.lock.locks.back());
        EXPECT_FALSE(ground.controller->needUnlockUI());
    }
}

TEST(ChartControllerAnimations, ThemeChangesGoToTheWindowController)
{
    Ground ground(0);
    // The controller only forwards the request: exactly one call must reach the Lock.
    ground.controller->chartDelegateChartColorThemeChanged(*ground.chart);
    EXPECT_EQ(ground.lock.themeChanges, 1);
}

} // namespace chartcontrollerinteractiontests
