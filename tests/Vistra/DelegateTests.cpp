// What reaches the chart's delegate and when: posted events after the
// current main-thread turn, immediate ones at once; the public point of a
// core point; animation types; legend clicks; settings objects and the
// frame-rate switch.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "GrafonRange.h"
#include "NWScrollLegend.h"
#include "VistraBrushAccess.h"
#include "VistraLegend.h"
#include "VistraSeriesSettings.h"
#include "VistraTestSupport.h"

namespace delegatetests {

// Each callback adds one entry to log, so a test checks which events came, in which order and with
// which arguments by comparing a single vector. The selection, hover and animation callbacks also
// overwrite point, which therefore holds what the latest of them brought, null included.
class RecordingDelegate : public vistra::VistraDelegate {
public:
    void chartDelegatePointOfChartSelected(vistra::Vistra&, const std::shared_ptr<vistra::VistraPoint>& p) override
    {
        log.push_back("selected");
        point = p;
    }
    void chartDelegatePointOfChartHoveredPhase(vistra::Vistra&, const std::shared_ptr<vistra::VistraPoint>& p,
                                               uint64_t phase) override
    {
        log.push_back("hovered " + std::to_string(phase));
        point = p;
    }
    void chartDelegateTimeIndexOfChartChangedTo(vistra::Vistra&, double index) override
    {
        // The index is cut to a whole number, so 3.0 is logged as "time 3" and 3.7 would be too.
        log.push_back("time " + std::to_string(int(index)));
    }
    void chartDelegateChartObjectDidEndAnimating(vistra::Vistra& chart, const AnimatedObject& object,
                                                 uint64_t type) override
    {
        // The suffixes tell what the animated object refers to. " chart" is added only when it
        // names the very chart that makes the call, so a type 2 end for this chart reads "animated
        // 2 chart".
        log.push_back("animated " + std::to_string(type) + (object.point ? " point" : "")
                      + (object.chart == &chart ? " chart" : ""));
        point = object.point;
    }
    void chartDelegateChartDidChangeZoomEventPhase(vistra::Vistra&, uint64_t phase) override
    {
        log.push_back("zoom " + std::to_string(phase));
    }
    void chartDelegateChartDidMove(vistra::Vistra&) override { log.push_back("moved"); }
    void chartDelegateChartRangeChanged(vistra::Vistra&) override { log.push_back("range"); }

    std::vector<std::string> log;
    std::shared_ptr<vistra::VistraPoint> point;
};

class RecordingLegendDelegate : public vistra::VistraLegendDelegate {
public:
    void legendDelegateSeriesClickedInLegend(const std::shared_ptr<vistra::VistraSeries>& series,
                                             vistra::VistraLegend&) override
    {
        clicked.push_back(series);
    }
    std::vector<std::shared_ptr<vistra::VistraSeries>> clicked;
};

// Gives the same name and points whichever series asks. A name of nullopt makes the series
// unnamed, while a points list left unset is still handed over as an empty list rather than as no
// list.
class NamedSource : public vistra::VistraSeriesDataSource {
public:
    explicit NamedSource(std::optional<std::string> name) : name(std::move(name)) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return name; }
    std::optional<std::string> name;
    vistra::VistraPointList points;
};

// The class name is a template argument of the base class below, so it has to be declared before
// the class; its definition follows the class.
N_DECLARE_CLASSNAME(ColumnSettings3D);
// Adds nothing to its base. It exists as a type of its own, by which the core's settings can be
// looked up.
class ColumnSettings3D : public NInherits<ColumnSettings3D, GrafonSeriesSettings, ColumnSettings3D_className> {};
N_DEFINE_CLASSNAME(ColumnSettings3D);

class TestSettings : public vistra::VistraSeriesSettings {
public:
    // Pairs the public settings with a fresh core object, whose address the settings test later
    // compares with what the core chart holds.
    static std::shared_ptr<TestSettings> create()
    {
        std::shared_ptr<TestSettings> settings(new TestSettings());
        settings->assignSeriesSettings3D(NNew<ColumnSettings3D>());
        return settings;
    }
};

// A chart with one series of two public points.
struct DelegateChart {
    // The source gets its points before updateData, which is what fills the series' public points
    // that corePoint reads. The setup must leave the log empty, because the tests compare the
    // whole log and not just its end.
    DelegateChart()
    {
        chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
        delegate = std::make_shared<RecordingDelegate>();
        chart->setDelegate(delegate);
        series = vistratest::TestSeries::create();
        source = std::make_shared<NamedSource>("one");
        source->points = {vistratest::point(0, 1), vistratest::point(1, 2)};
        series->setDataSource(source);
        chart->addSeries(series);
        chart->updateData();
    }
    // The core point behind public point i, where i is 0 or 1. Neither the index nor the presence
    // of points is checked, so this works only after updateData has loaded the series.
    GrafonPoint* corePoint(size_t i) const { return vistra::PointAccess::point3D(*(*series->points())[i]); }

    // Declared first and so destroyed last: the core chart and its render manager outlive the
    // public chart built on them.
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<vistratest::TestSeries> series;
    std::shared_ptr<NamedSource> source;
};

} // namespace delegatetests

using delegatetests::DelegateChart;

TEST(Delegate, PostedEventsArriveAfterTheCurrentTurnImmediateOnesAtOnce)
{
    DelegateChart d;
    Grafon* grafon = d.ground.grafon;
    grafon->pointSelectedCallback.perform(NSmartPtr<GrafonPoint>(d.corePoint(1)));
    grafon->zoomPhaseCallback.perform(NGLEventPhaseChanged);
    grafon->timeIndexChangedCallback.perform(3.0);
    grafon->movedCallback.perform();
    grafon->range()->rangeChanged.perform();
    // Selection and time index were performed first and third but are still waiting, while zoom,
    // move and range have already been delivered within their own calls.
    EXPECT_EQ(d.delegate->log, (std::vector<std::string>{"zoom 1", "moved", "range"}));
    NMainThreadDispatcher::shared().runUntilIdle();
    // The posted events follow in the order they were performed, selection before time index.
    EXPECT_EQ(d.delegate->log, (std::vector<std::string>{"zoom 1", "moved", "range", "selected", "time 3"}));
    // Compares identity: the delegate gets the public point the series already holds, not a second
    // wrapper around the same core point.
    EXPECT_EQ(d.delegate->point, (*d.series->points())[1]);

    // Phases other than changed and ended reach the delegate as began.
    d.delegate->log.clear();
    // 7 is none of the named phases and comes out as 0, like began. The main-thread queue needs no
    // run before the check, since zoom events are not posted.
    for (NGLEventPhase phase : {NGLEventPhase(NGLEventPhaseBegan), NGLEventPhase(NGLEventPhaseEnded), NGLEventPhase(7)})
        grafon->zoomPhaseCallback.perform(phase);
    EXPECT_EQ(d.delegate->log, (std::vector<std::string>{"zoom 0", "zoom 2", "zoom 0"}));
}

TEST(Delegate, ACorePointOutsideThePublicPointsArrivesAsTheStandByPoint)
{
    DelegateChart d;
    NSmartPtr<GrafonPoint> stranger = GrafonPoint::pointWithState(GrafonPointState::pointState(9, 9));
    // Adding the point straight to the core series bypasses the data source, so the core series
    // knows it while the public list has no entry for it.
    vistra::SeriesAccess::series3D(*d.series)->addPoint(stranger);
    d.ground.grafon->pointHoveredCallback.perform(stranger, NGLEventPhaseChanged);
    NMainThreadDispatcher::shared().runUntilIdle();
    ASSERT_EQ(d.delegate->log, (std::vector<std::string>{"hovered 1"}));
    ASSERT_TRUE(d.delegate->point);
    EXPECT_EQ(vistra::PointAccess::point3D(*d.delegate->point), stranger.get());
    // Asking the series again for the same core point must give the same object, so the delegate's
    // point and this one can be compared by identity.
    EXPECT_EQ(d.delegate->point, d.series->fakePoint(stranger));

    // A point of no series of this chart, and none, arrive as null.
    d.delegate->point = d.series->fakePoint(stranger);
    NSmartPtr<GrafonPoint> orphan = GrafonPoint::pointWithState(GrafonPointState::pointState(1, 1));
    d.ground.grafon->pointSelectedCallback.perform(orphan);
    NMainThreadDispatcher::shared().runUntilIdle();
    // The member held a point just before the event, so null here shows that the callback ran and
    // brought no point, not that it failed to run.
    EXPECT_FALSE(d.delegate->point);
}

TEST(Delegate, AnimationEndsGiveThePointForType1TheChartFor0To4AndNothingAbove)
{
    DelegateChart d;
    // The same core point goes along with every type, so only the type can decide whether the
    // delegate is given a point, the chart or no call at all. Types 5 and 9 leave no entry.
    for (GrafonAnimationType type : {0, 1, 2, 3, 4, 5, 9})
        d.ground.grafon->animationEndedCallback.perform(NSmartPtr<NObject>(d.corePoint(0)), type);
    EXPECT_TRUE(d.delegate->log.empty());
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(d.delegate->log,
              (std::vector<std::string>{"animated 0 chart", "animated 1 point", "animated 2 chart", "animated 3 chart",
                                        "animated 4 chart"}));
}

TEST(Delegate, PostedEventsOfAChartThatWentAreDropped)
{
    DelegateChart d;
    d.ground.grafon->pointSelectedCallback.perform(NSmartPtr<GrafonPoint>(d.corePoint(0)));
    // Lets go of the chart between posting and delivery. The delegate is still held by the
    // fixture, so an event that got through would show in its log.
    d.chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_TRUE(d.delegate->log.empty());
}

TEST(Delegate, ALegendClickCountsOnlyNamedSeries)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    auto legendDelegate = std::make_shared<delegatetests::RecordingLegendDelegate>();
    auto unnamed = vistratest::TestSeries::create();
    auto named = vistratest::TestSeries::create();
    auto unnamedSource = std::make_shared<delegatetests::NamedSource>(std::nullopt);
    auto namedSource = std::make_shared<delegatetests::NamedSource>("second");
    unnamed->setDataSource(unnamedSource);
    named->setDataSource(namedSource);
    // The unnamed series goes in first so that the two ways of counting differ: the named series
    // is number 1 among all series but number 0 among the named ones.
    chart->addSeries(unnamed);
    chart->addSeries(named);
    chart->updateData();

    NWScrollLegend* legend = ground.grafon->legend();
    legend->entryClicked.perform(0);
    EXPECT_TRUE(legendDelegate->clicked.empty());
    chart->legend()->setDelegate(legendDelegate);
    legend->entryClicked.perform(0);
    legend->entryClicked.perform(1);
    // Of three clicks one is recorded. The click made before the delegate was set is not kept for
    // it, and the two made afterwards yield a single call, carrying the named series.
    ASSERT_EQ(legendDelegate->clicked.size(), 1u);
    EXPECT_EQ(legendDelegate->clicked[0], named);
}

TEST(Delegate, SeriesSettingsAreOnePerClassUntilRemoved)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    // The first request makes the settings object and later requests for the same class return it,
    // until it is removed.
    auto first = chart->seriesSettings<delegatetests::TestSettings>();
    EXPECT_EQ(chart->seriesSettings<delegatetests::TestSettings>(), first);
    // The core gets the settings at the next refresh, and loses them at the
    // refresh after their removal.
    chart->updateSeries();
    EXPECT_EQ(ground.grafon->seriesSettings<delegatetests::ColumnSettings3D>().get(),
              vistra::SeriesSettingsAccess::seriesSettings3D(*first));
    chart->removeSeriesSettings<delegatetests::TestSettings>();
    auto second = chart->seriesSettings<delegatetests::TestSettings>();
    // The test still holds first, so the new object cannot have been given its address and the
    // comparison is a real one.
    EXPECT_NE(second, first);
    chart->removeAllSeriesSettings();
    chart->updateSeries();
    EXPECT_NE(ground.grafon->seriesSettings<delegatetests::ColumnSettings3D>().get(),
              vistra::SeriesSettingsAccess::seriesSettings3D(*second));
}

TEST(Delegate, ShowingTheFrameRateAlsoRendersContinuously)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    // Fixes the starting state, so that the change seen after setShowFPS comes from that call.
    EXPECT_FALSE(ground.manager->isContinuousRendering());
    chart->setShowFPS(true);
    EXPECT_TRUE(chart->showFPS());
    EXPECT_TRUE(ground.manager->isContinuousRendering());
    chart->setShowFPS(false);
    EXPECT_FALSE(chart->showFPS());
    EXPECT_FALSE(ground.manager->isContinuousRendering());
}

TEST(Delegate, TheBackgroundBrushGoesToTheMainTreeAndItsMirrorAnswers)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    EXPECT_FALSE(chart->background());
    auto brush = vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0));
    chart->setBackground(brush);
    EXPECT_EQ(chart->background(), brush);
    // The viewport holds the brush's own core object, not a copy of it.
    EXPECT_EQ(ground.grafon->viewport()->background(), vistra::BrushAccess::brush3D(brush.get()));
    chart->setBackground(nullptr);
    EXPECT_FALSE(chart->background());
    EXPECT_FALSE(ground.grafon->viewport()->background());
}

TEST(Delegate, ATransactionGuardEndsTheBracketEvenWhenAnExceptionLeavesIt)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    EXPECT_FALSE(ground.manager->inTransaction());
    try {
        // The guard needs a name: an unnamed temporary would be destroyed at the end of this
        // statement and the transaction would be over before streamData runs.
        auto guard = chart->transaction();
        EXPECT_TRUE(ground.manager->inTransaction());
        chart->streamData();
        throw std::runtime_error("data source failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroys the guard before the handler is entered, so the transaction has ended
    // although the block was left by the exception.
    EXPECT_FALSE(ground.manager->inTransaction());
}

namespace delegatetests {

N_DECLARE_CLASSNAME(SteppedClock);
// A clock that moves only when the test moves it.
class SteppedClock : public NInherits<SteppedClock, NGLClock, SteppedClock_className> {
public:
    double now() override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 100.0;
};
N_DEFINE_CLASSNAME(SteppedClock);

} // namespace delegatetests

// An animated zoom reports its end as the chart's zoom animation, once,
// in 2D (both directions animate) as in 3D.
TEST(Delegate, AnAnimatedZoomReportsItsEndOnce)
{
    // Each mode gets a chart and a log of its own, so a report from the 2D pass cannot be counted
    // in the 3D one.
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        DelegateChart d;
        auto clock = NNew<delegatetests::SteppedClock>();
        // The clock is replaced before the zoom starts, so the whole animation runs on the test's
        // time and not on real time.
        d.ground.manager->setClock(clock);
        d.chart->setDrawIn3D(in3D);
        d.chart->flushChanges();
        d.chart->zoomTo(2, 0.5f, 0);
        // Eight steps of 0.1 move the clock on by 0.8 seconds, past the 0.5 handed to zoomTo,
        // which leaves further ticks in which a second report would show up.
        for (int step = 0; step < 8; ++step) {
            clock->advance(0.1);
            NMainThreadDispatcher::shared().runUntilIdle();
            d.ground.manager->commitTransaction();
        }
        // Animation ends are posted, so one queued by the last commit still needs a run of the
        // main thread before the log is read.
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_EQ(d.delegate->log, (std::vector<std::string>{"animated 2 chart"}));
        EXPECT_FLOAT_EQ(d.chart->zoom(), 2);
    }
}
