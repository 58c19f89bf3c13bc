// Points: the state the chart draws at a time index, points made from
// arrays with holes, wrapping core points, touch areas and the highlighter.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "GrafonHierarchySeries.h"
#include "GrafonPointHighlighter.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "VistraColumnSeries.h"
#include "VistraPointState.h"
#include "VistraSeriesInternals.h"
#include "VistraTestSupport.h"
#include "VistraTouchAreaSeries.h"

using vistra::VistraPoint;
using vistra::VistraPointState;

namespace pointtests {

// A public chart over a recording core chart with one column series.
struct ChartWithSeries {
    ChartWithSeries()
    {
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        series = vistra::VistraColumnSeries::create();
        chart->addSeries(series);
    }
    void setTimeIndex(float index) { recording.grafon->setTimeIndex(index); }

    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<vistra::VistraColumnSeries> series;
};

VistraPoint::States fiveStates()
{
    VistraPoint::States states;
    for (int i = 0; i < 5; ++i)
        states.push_back(VistraPointState::alignedToX(i, 10.0 * i));
    return states;
}

GrafonPoint* core(const VistraPoint& point) { return vistra::PointAccess::point3D(point); }

} // namespace pointtests

using namespace pointtests;

TEST(Point, APointAndItsStatesHoldTheirCoreObjectsExactlyWhileTheyLive)
{
    // Each public point and state keeps one reference to the core object it
    // wraps: taken when it wraps it, given back when it wraps another or
    // goes. A reference kept too long leaks every point of a chart; one
    // given back twice frees a core point the chart still draws.
    NSmartPtr<GrafonPoint> first = GrafonPoint::pointWithState(GrafonPointState::pointState(1, 2));
    NSmartPtr<GrafonPoint> second = GrafonPoint::pointWithState(GrafonPointState::pointState(3, 4));
    NSmartPtr<GrafonPointState> firstState(first->state(0));
    NSmartPtr<GrafonPointState> secondState(second->state(0));
    const int32_t firstHeld = first->retainCount(), secondHeld = second->retainCount();
    const int32_t firstStateHeld = firstState->retainCount(), secondStateHeld = secondState->retainCount();

    std::shared_ptr<VistraPoint> point = vistra::PointAccess::createWithPoint3D(first);
    EXPECT_EQ(first->retainCount(), firstHeld + 1);
    EXPECT_EQ(firstState->retainCount(), firstStateHeld + 1);
    point->setPoint3DWrappingStates(second);
    EXPECT_EQ(first->retainCount(), firstHeld);
    EXPECT_EQ(firstState->retainCount(), firstStateHeld);
    EXPECT_EQ(second->retainCount(), secondHeld + 1);
    EXPECT_EQ(secondState->retainCount(), secondStateHeld + 1);
    // The state outlives the point while the application holds it.
    std::shared_ptr<VistraPointState> state = point->currentState();
    point.reset();
    EXPECT_EQ(second->retainCount(), secondHeld);
    EXPECT_EQ(secondState->retainCount(), secondStateHeld + 1);
    EXPECT_EQ(vistra::PointStateAccess::pointState3D(*state), secondState.get());
    state.reset();
    EXPECT_EQ(secondState->retainCount(), secondStateHeld);

    // A state made by the application alone, then given to a point.
    std::shared_ptr<VistraPointState> own = VistraPointState::withXYZ(5, 6, 7);
    NSmartPtr<GrafonPointState> own3D(vistra::PointStateAccess::pointState3D(*own));
    const int32_t ownHeld = own3D->retainCount();
    std::shared_ptr<VistraPoint> withOwn = VistraPoint::create(own, nullptr);
    EXPECT_EQ(own3D->retainCount(), ownHeld + 1); // the core point's
    own.reset();
    EXPECT_EQ(own3D->retainCount(), ownHeld + 1); // the point keeps the public state
    withOwn.reset();
    EXPECT_EQ(own3D->retainCount(), ownHeld - 1); // neither wraps it now
}

TEST(Point, CurrentStateFollowsTheChartsTimeIndexAndIsNoneBeyondTheStates)
{
    ChartWithSeries fixture;
    VistraPoint::States states = fiveStates();
    std::shared_ptr<VistraPoint> point = VistraPoint::create(states, fixture.series);

    struct Case {
        float timeIndex;
        int64_t index;
        int state; // -1: none
        bool coreHasState;
    };
    // 7 lies beyond the five states: the core has no state to draw there,
    // so the point reports none (the index answers 0).
    const Case cases[] = {{0.0f, 0, 0, true}, {2.9f, 2, 2, true}, {4.0f, 4, 4, true}, {7.0f, 0, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeIndex);
        fixture.setTimeIndex(c.timeIndex);
        ASSERT_FLOAT_EQ(fixture.recording.grafon->timeIndex(), c.timeIndex);
        EXPECT_EQ(point->currentStateIndex(), c.index);
        if (c.state < 0) {
            EXPECT_EQ(point->currentState(), nullptr);
        } else {
            EXPECT_EQ(point->currentState(), states[size_t(c.state)]);
        }
        uint64_t truncated = uint64_t(c.timeIndex);
        EXPECT_EQ(core(*point)->state(truncated) != nullptr, c.coreHasState);
        if (c.state >= 0) {
            EXPECT_EQ(core(*point)->state(truncated), vistra::PointStateAccess::pointState3D(*states[size_t(c.state)]));
        }
    }

    // A single-state point answers its state at every index.
    std::shared_ptr<VistraPointState> single = VistraPointState::withValue(3);
    std::shared_ptr<VistraPoint> one = VistraPoint::create(single, fixture.series);
    EXPECT_FALSE(one->states());
    EXPECT_EQ(one->currentState(), single);
    EXPECT_EQ(one->currentStateIndex(), 0);
}

TEST(Point, PointsWithoutSeriesEmptyArraysAndHoles)
{
    // Without a series (or a chart) the index is 0.
    VistraPoint::States states = fiveStates();
    std::shared_ptr<VistraPoint> loose = VistraPoint::create(states, nullptr);
    EXPECT_EQ(loose->currentStateIndex(), 0);
    EXPECT_EQ(loose->currentState(), states[0]);

    std::shared_ptr<VistraPoint> empty = VistraPoint::create(VistraPoint::States{}, nullptr);
    ASSERT_TRUE(empty->states());
    EXPECT_EQ(empty->currentState(), nullptr);
    EXPECT_EQ(empty->currentStateIndex(), 0);

    std::shared_ptr<VistraPoint> none = VistraPoint::create(std::optional<VistraPoint::States>(), nullptr);
    EXPECT_FALSE(none->states());
    EXPECT_EQ(none->currentState(), nullptr);
    std::shared_ptr<VistraPoint> noState = VistraPoint::create(std::shared_ptr<VistraPointState>(), nullptr);
    EXPECT_EQ(noState->currentState(), nullptr);
    EXPECT_EQ(core(*noState)->state(0), nullptr);

    // A hole keeps its place: the core point has no state at index 1.
    VistraPoint::States holed = {VistraPointState::withValue(1), nullptr, VistraPointState::withValue(3)};
    std::shared_ptr<VistraPoint> point = VistraPoint::create(holed, nullptr);
    ASSERT_TRUE(point->states());
    EXPECT_EQ(point->states()->size(), 3u);
    EXPECT_EQ((*point->states())[1], nullptr);
    NArray* states3D = core(*point)->states();
    ASSERT_TRUE(states3D);
    ASSERT_EQ(states3D->count(), 3u);
    EXPECT_TRUE(NQueryClass<NNull>(states3D->objectAtIndexNR(1)));
    EXPECT_EQ(core(*point)->state(1), nullptr);
    EXPECT_EQ(core(*point)->state(2)->value(), 3);
    EXPECT_TRUE(core(*point)->isControlPoint());
}

TEST(Point, WrappingACorePointWrapsItsStates)
{
    // One state gives a single-state point; several an array with the
    // placeholders as null states.
    std::shared_ptr<VistraPoint> single =
        vistra::PointAccess::createWithPoint3D(GrafonPoint::pointWithState(GrafonPointState::pointState(1, 2)));
    EXPECT_FALSE(single->states());
    ASSERT_TRUE(single->currentState());
    EXPECT_EQ(single->currentState()->doubleY(), 2);

    NSmartPtr<NMutableArray> states3D = NMutableArray::mutableArray();
    states3D->addObject(GrafonPointState::pointState(1, 2));
    states3D->addObject(NNull::null());
    states3D->addObject(GrafonPointState::pointState(3, 4));
    std::shared_ptr<VistraPoint> several =
        vistra::PointAccess::createWithPoint3D(GrafonPoint::pointWithStates(states3D));
    ASSERT_TRUE(several->states());
    ASSERT_EQ(several->states()->size(), 3u);
    EXPECT_EQ((*several->states())[1], nullptr);
    EXPECT_EQ((*several->states())[2]->doubleX(), 3);

    // Wrapped again, the point answers its new states through the
    // reference it gave out, and a single state through currentState.
    const std::optional<VistraPoint::States>& held = several->states();
    NSmartPtr<NMutableArray> two = NMutableArray::mutableArray();
    two->addObject(GrafonPointState::pointState(5, 6));
    two->addObject(GrafonPointState::pointState(7, 8));
    several->setPoint3DWrappingStates(GrafonPoint::pointWithStates(two));
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 2u);
    EXPECT_EQ((*held)[1]->doubleY(), 8);
    several->setPoint3DWrappingStates(GrafonPoint::pointWithState(GrafonPointState::pointState(9, 10)));
    EXPECT_FALSE(held);
    EXPECT_FALSE(several->states());
    ASSERT_TRUE(several->currentState());
    EXPECT_EQ(several->currentState()->doubleY(), 10);
}

TEST(Point, HighlightGoesToTheCoreHighlighterOfControlPoints)
{
    std::shared_ptr<VistraPoint> point = VistraPoint::create(VistraPointState::withValue(1), nullptr);
    // No highlighter is made by asking.
    EXPECT_EQ(point->highlightShift(), 0);
    EXPECT_EQ(core(*point)->highlighter(), nullptr);

    point->setHighlightShift(4);
    ASSERT_TRUE(core(*point)->highlighter());
    EXPECT_EQ(point->highlightShift(), 4);
    point->setHighlightColor(vistra::Color::rgb(1, 0, 0));
    ASSERT_TRUE(point->highlightColor());
    EXPECT_EQ(point->highlightColor()->c[0], 1);
    // Without a drawer a highlight does nothing.
    point->highlight(3, 0.5f, 0);
    point->setTag(-9);
    EXPECT_EQ(point->tag(), -9);
}

TEST(Point, TouchAreaIsAStatelessControlPointHoldingItsRectangle)
{
    std::shared_ptr<vistra::VistraTouchAreaSeries> series = vistra::VistraTouchAreaSeries::create();
    std::shared_ptr<vistra::VistraTouchArea> area =
        vistra::VistraTouchArea::create(vistra::Rect2D{{1, 2}, {3, 4}}, series);
    EXPECT_EQ(area->series(), series);
    EXPECT_EQ(area->area(), (vistra::Rect2D{{1, 2}, {3, 4}}));
    GrafonTouchArea* area3D = NQueryClass<GrafonTouchArea>(core(*area));
    ASSERT_TRUE(area3D);
    EXPECT_TRUE(area3D->isControlPoint());
    EXPECT_EQ(area3D->state(0), nullptr);
    area->setArea(vistra::Rect2D{{-1, 0}, {8, 9}});
    EXPECT_DOUBLE_EQ(area3D->area().size.height, 9);
    EXPECT_EQ(area->currentState(), nullptr);
}
