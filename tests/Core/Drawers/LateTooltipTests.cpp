// A tooltip or label an application gives a point after the data is drawn
// (from a selection or hover callback, through GrafonPoint::setTooltip and
// setLabel as the public point does) stands where one given before the
// update stands: at the anchors the update gave the point, for a point
// that had no highlighter at the update and for one whose tooltip and label
// are replaced. Each type of drawer that attaches point tooltips, drawn
// twice so that the old anchors differ from the new ones.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

#include "DrawerHarness.h"
#include "GrafonAreaDrawer.h"
#include "GrafonAreaSeries.h"
#include "GrafonBandDrawer.h"
#include "GrafonBarCylinderDrawer.h"
#include "GrafonBubbleDrawer.h"
#include "GrafonBubbleSeries.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonColumnCylinderDrawer.h"
#include "GrafonColumnDrawer.h"
#include "GrafonColumnSeries.h"
#include "GrafonFunnelDrawer.h"
#include "GrafonHierarchySeries.h"
#include "GrafonLineDrawer.h"
#include "GrafonLineSeries.h"
#include "GrafonMarker.h"
#include "GrafonOHLCDrawer.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPieDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonRadarDrawer.h"
#include "GrafonRibbonDrawer.h"
#include "GrafonSequenceDrawer.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSurfaceDrawer.h"
#include "GrafonSurfaceDrawerLite.h"
#include "GrafonSurfaceSeries.h"
#include "GrafonTooltip.h"
#include "GrafonTreeDrawer.h"
#include "GrafonTreemapDrawer.h"

namespace latetooltiptests {

using drawertest::DrawerHarness;

// Where an attachment's origin stands.
struct Place {
    // Old and new are kept as separate values so that a tooltip that got the new anchor right but
    // took a stale or empty old one still fails the comparison.
    NVector oldPivot, newPivot;
    NPoint oldOffset, newOffset;
    // Its origin hangs under the drawer itself (not one of its parts).
    bool underTheDrawer = false;
};

// Reads the anchors off the tooltip's origin object. The origin is dereferenced without a check,
// so the caller must first make sure that there is one, as drawn() does.
Place placeOf(GrafonTooltip* tooltip)
{
    GrafonTooltipOrigin* origin = tooltip->origin();
    // A null parent gives false for the last field. Otherwise the query tells a drawer from any
    // other scene object, so an origin hung under a part of the drawer is told apart from one hung
    // directly under it.
    NSmartPtr<NGLSceneObject> parent = origin->parent();
    return Place{origin->oldPivot(), origin->newPivot(), origin->oldOffset(), origin->newOffset(),
                 parent && NQueryClass<GrafonDrawer>(parent.get())};
}

testing::AssertionResult near(const NVector& got, const NVector& want)
{
    if (std::fabs(got.x - want.x) <= 1e-5f && std::fabs(got.y - want.y) <= 1e-5f && std::fabs(got.z - want.z) <= 1e-5f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") where (" << want.x
                                       << ", " << want.y << ", " << want.z << ") was expected";
}

// The overload for offsets, with the same tolerance written as a double. Both return an
// AssertionResult rather than a bool so that a failed EXPECT_TRUE prints the two positions.
testing::AssertionResult near(const NPoint& got, const NPoint& want)
{
    if (std::fabs(got.x - want.x) <= 1e-5 && std::fabs(got.y - want.y) <= 1e-5)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") where (" << want.x << ", " << want.y
                                       << ") was expected";
}

// Uses EXPECT throughout, so one run reports each part that differs. A wrong old pivot beside a
// right new one points to the transition's start rather than to the final position.
void expectSamePlace(const Place& got, const Place& want)
{
    EXPECT_TRUE(near(got.oldPivot, want.oldPivot)) << "old pivot";
    EXPECT_TRUE(near(got.newPivot, want.newPivot)) << "new pivot";
    EXPECT_TRUE(near(got.oldOffset, want.oldOffset)) << "old offset";
    EXPECT_TRUE(near(got.newOffset, want.newOffset)) << "new offset";
    EXPECT_EQ(got.underTheDrawer, want.underTheDrawer);
}

// One cell per unit along every axis, a hundred of them.
void unitCells(DrawerHarness& h)
{
    // Runs over kinds 0 to 5. With the cell length at 1, a point's coordinates in the cases below
    // can be read directly as cells.
    for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
        h.setCellLength(kind, 1);
        h.axis(kind)->m_cellCount = 100;
    }
}

// A 2 x 2 surface grid: columns along X, rows along Z.
void surfaceGrid(DrawerHarness& h)
{
    // The four values have to agree with each other: from 0 to 1 in steps of 1 there are (1 - 0) /
    // 1 + 1 = 2 cells. The surface cases then add points at 0 and 1 along both axes, which fills
    // the grid exactly.
    for (GrafonValueAxisKind kind : {GrafonValueAxisKind(0), GrafonValueAxisKind(4)}) {
        GrafonValueAxis* axis = h.axis(kind);
        axis->m_cellMin = 0;
        axis->m_cellStep = 1;
        axis->m_cellMax = 1;
        axis->m_cellCount = 2;
    }
}

// The series starts without points. Its callers add their own, because their point states are
// built by other factories or carry a third coordinate.
template <class S> NSmartPtr<S> solidSeries(DrawerHarness& h)
{
    return h.addSeries<S>({}, drawertest::solidBrush(200, 100, 50));
}

// The second of three slices of one ring.
GrafonPoint* pie(DrawerHarness& h, bool in3D)
{
    // The mode is set before the series is added and the drawer is asked for, so that both are set
    // up in the mode under test.
    h.chart->setDrawIn3D(in3D);
    NSmartPtr<GrafonPieSeries> series = GrafonPieSeries::pieSeries();
    series->setBrush(drawertest::solidBrush(200, 0, 0));
    h.chart->addSeries(series);
    // All three points are on circle 0. The second has a value of 1 out of a total of 4; the
    // case's second update makes it 3 out of 6, so both its share and the total change between the
    // two draws.
    for (double value : {1.0, 1.0, 2.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithCircleAndValue(0, value)));
    h.drawerFor<GrafonPieDrawer>(series);
    return drawertest::pointOf(series, 1);
}

// Two glyphs of prices (low, open, close, high) at x 0 and 1.
template <class S, class D> GrafonPoint* prices(DrawerHarness& h)
{
    unitCells(h);
    // The point list is left empty because a price glyph needs an extended state with four values,
    // which are added below.
    NSmartPtr<S> series = h.template addSeries<S>({});
    series->setBorderThickness(1);
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(0, 1, 2, 3, 4)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(1, 2, 3, 5, 6)));
    h.template drawerFor<D>(series);
    return drawertest::pointOf(series, 1);
}

// Keeps x at 1 and raises each of the second glyph's prices by 2, from 2, 3, 5, 6 to 4, 5, 7, 8.
// The return type is the base state's pointer, which lets the function serve directly as a case's
// moved member.
NSmartPtr<GrafonPointState> movedPrices() { return GrafonExtendedPointState::pointStateAlignedToX(1, 4, 5, 7, 8); }

// One row of the table. Both members are functions rather than ready objects because a case is
// drawn three times, each time in a new harness with its own chart, series and point states.
struct Case {
    const char* type;
    // Makes the chart's series and drawer, and answers the point looked at.
    std::function<GrafonPoint*(DrawerHarness&)> make;
    // The point's state in the second update.
    std::function<NSmartPtr<GrafonPointState>()> moved;
};

// In each row the moved state keeps what places the point among its neighbours and changes its
// value: the line's point goes from (1, 2) to (1, 5). A new row must do the same, since a state
// equal to the first would leave old and new anchors alike and the test could no longer tell them
// apart.
const Case kCases[] = {
    {"line",
     [](DrawerHarness& h) {
         auto series = h.addSeries<GrafonLineSeries>({{0, 1}, {1, 2}, {2, 3}}, drawertest::solidBrush(0, 0, 255));
         h.drawerFor<GrafonLineDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(1, 5, 0); }},
    {"area",
     [](DrawerHarness& h) {
         auto series = h.addSeries<GrafonAreaSeries>({{0, 1}, {1, 2}, {2, 3}}, drawertest::solidBrush(0, 0, 255));
         h.drawerFor<GrafonAreaDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(1, 5, 0); }},
    {"column",
     [](DrawerHarness& h) {
         unitCells(h);
         auto series = h.addSeries<GrafonColumnSeries>({{1, 4}, {3, 6}}, drawertest::solidBrush(255, 0, 0));
         h.drawerFor<GrafonColumnDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(3, 2, 0); }},
    {"bar",
     [](DrawerHarness& h) {
         unitCells(h);
         // Bars have the value first and the position second, the reverse of the columns above.
         // The point looked at is 6 long at position 3, and its moved state (2, 3) shortens it to
         // 2 at the same position.
         auto series = h.addSeries<GrafonBarSeries>({{4, 1}, {6, 3}}, drawertest::solidBrush(255, 0, 0));
         h.drawerFor<GrafonBarDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(2, 3, 0); }},
    {"3D column",
     [](DrawerHarness& h) {
         unitCells(h);
         // As with the pie, 3D is switched on before the series and its cylinder drawer are made.
         h.chart->setDrawIn3D(true);
         auto series = h.addSeries<GrafonColumnSeries>({{1, 4}, {3, 6}}, drawertest::solidBrush(255, 0, 0));
         h.drawerFor<GrafonColumnCylinderDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(3, 2, 0); }},
    {"3D bar",
     [](DrawerHarness& h) {
         unitCells(h);
         h.chart->setDrawIn3D(true);
         auto series = h.addSeries<GrafonBarSeries>({{4, 1}, {6, 3}}, drawertest::solidBrush(255, 0, 0));
         h.drawerFor<GrafonBarCylinderDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(2, 3, 0); }},
    {"candlestick", prices<GrafonCandlestickSeries, GrafonCandlestickDrawer>, movedPrices},
    {"OHLC", prices<GrafonOHLCSeries, GrafonOHLCDrawer>, movedPrices},
    {"sequence",
     [](DrawerHarness& h) {
         unitCells(h);
         auto series = solidSeries<GrafonSequenceSeries>(h);
         series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(0, 1, 3)));
         // The aligned coordinate comes first, then the two ends: this point sits at y 1 and runs
         // from 2 to 5, and the second update moves it to run from 4 to 8.
         series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(1, 2, 5)));
         h.drawerFor<GrafonSequenceDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return NSmartPtr<GrafonPointState>(GrafonExtendedPointState::pointStateAlignedToY(1, 4, 8)); }},
    {"funnel",
     [](DrawerHarness& h) {
         // A segment a series.
         auto first = h.addSeries<GrafonFunnelSeries>({{0, 2}}, drawertest::solidBrush(0, 200, 0));
         auto second = h.addSeries<GrafonFunnelSeries>({{0, 3}}, drawertest::solidBrush(0, 200, 0));
         // Both series have to share one drawer to form one funnel, so the second is added to the
         // drawer made for the first. The point looked at is the second series' sole point, hence
         // index 0.
         h.drawerFor<GrafonFunnelDrawer>(first)->addSeries(second);
         return drawertest::pointOf(second, 0);
     },
     [] { return GrafonPointState::pointState(0, 5); }},
    {"bubble",
     [](DrawerHarness& h) {
         // The series is built by hand here because its look comes from a marker, which is set
         // before the series joins the chart.
         NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
         NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
         marker->setShape(1);
         marker->setBrush(drawertest::solidBrush(255, 0, 0));
         series->setMarker(marker);
         h.chart->addSeries(series);
         for (double x : {1.0, 3.0})
             series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 2)));
         h.drawerFor<GrafonBubbleDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(3, 6); }},
    {"radar",
     [](DrawerHarness& h) {
         auto series = h.addSeries<GrafonRadarSeries>({{0, 1}, {1, 2}, {2, 3}}, drawertest::solidBrush(0, 0, 255));
         h.drawerFor<GrafonRadarDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(1, 5, 0); }},
    {"ribbon",
     [](DrawerHarness& h) {
         unitCells(h);
         h.chart->setDrawIn3D(true);
         NSmartPtr<GrafonRibbonSeries> series = GrafonRibbonSeries::ribbonSeries();
         series->setBrush(drawertest::solidBrush(0, 0, 255));
         h.chart->addSeries(series);
         for (double x : {0.0, 1.0, 2.0})
             series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, x + 1, 0)));
         h.drawerFor<GrafonRibbonDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointState(1, 5, 0); }},
    {"band",
     [](DrawerHarness& h) {
         NSmartPtr<GrafonBandSeries> series = h.addSeries<GrafonBandSeries>({});
         series->setPositiveColor(NColor::colorWithRGBAFloat(1, 0, 0, 1));
         series->setNegativeColor(NColor::colorWithRGBAFloat(0, 0, 1, 1));
         // The three points cover low below high, low above high and both equal. The one looked at
         // is the reversed one, 6 to 2, and its moved state 8 to 2 stays reversed. The first entry
         // alone names std::tuple; the others take the type deduced from it.
         for (const auto& [x, low, high] : {std::tuple{0, 1.0, 3.0}, {1, 6.0, 2.0}, {2, 1.0, 1.0}})
             series->addPoint(
                 GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(x, low, high)));
         h.drawerFor<GrafonBandDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return NSmartPtr<GrafonPointState>(GrafonExtendedPointState::pointStateAlignedToX(1, 8, 2)); }},
    {"surface",
     [](DrawerHarness& h) {
         surfaceGrid(h);
         auto series = solidSeries<GrafonSurfaceSeries>(h);
         // The column runs in the outer loop, so a point's index is 2 * c + r. Index 3 below is
         // therefore c = 1, r = 1, the corner that the moved state (1, 9, 1) describes; changing
         // the loop order or the grid size would break that match.
         for (int c = 0; c < 2; ++c)
             for (int r = 0; r < 2; ++r)
                 series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(c, 5, r)));
         h.drawerFor<GrafonSurfaceDrawer>(series);
         return drawertest::pointOf(series, 3);
     },
     [] { return GrafonPointState::pointState(1, 9, 1); }},
    {"streaming surface",
     [](DrawerHarness& h) {
         // Streaming mode is set before anything else in the case. The grid and points are those
         // of the surface case, but the drawer is the lite one.
         h.chart->setStreamingMode(true);
         surfaceGrid(h);
         auto series = solidSeries<GrafonSurfaceSeries>(h);
         for (int c = 0; c < 2; ++c)
             for (int r = 0; r < 2; ++r)
                 series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(c, 5, r)));
         h.drawerFor<GrafonSurfaceDrawerLite>(series);
         return drawertest::pointOf(series, 3);
     },
     [] { return GrafonPointState::pointState(1, 9, 1); }},
    {"pie", [](DrawerHarness& h) { return pie(h, false); },
     [] { return GrafonPointState::pointStateWithCircleAndValue(0, 3); }},
    {"3D pie", [](DrawerHarness& h) { return pie(h, true); },
     [] { return GrafonPointState::pointStateWithCircleAndValue(0, 3); }},
    {"tree",
     [](DrawerHarness& h) {
         auto series = solidSeries<GrafonTreeSeries>(h);
         // Three equal values, so the second point has 1 of 3; the moved state makes it 3 of 5.
         // The tree map case uses the same numbers.
         for (double value : {1.0, 1.0, 1.0})
             series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(value)));
         h.drawerFor<GrafonTreeDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointStateWithValue(3); }},
    {"tree map",
     [](DrawerHarness& h) {
         auto series = solidSeries<GrafonTreeMapSeries>(h);
         for (double value : {1.0, 1.0, 1.0})
             series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(value)));
         h.drawerFor<GrafonTreeMapDrawer>(series);
         return drawertest::pointOf(series, 1);
     },
     [] { return GrafonPointState::pointStateWithValue(3); }},
};

// The moment at which the tooltip and label reach the point. The first value gives the reference
// places; the other two are compared with it, and differ in whether the point already held a
// tooltip and label during the updates.
enum class Given {
    BeforeTheUpdates,
    AfterTheUpdates,
    InPlaceOfOthersAfterTheUpdates
};

struct Attached {
    // An empty optional means that the attachment had no origin, or an origin without a parent,
    // after the last frame. That keeps "not attached" distinct from "attached in the wrong place".
    std::optional<Place> tooltip, label;
    bool labelsAllowed = false;
};

// Draws the case twice, moving the point in between, with its tooltip and
// label given at that moment; answers where they stand after a frame.
Attached drawn(const Case& c, Given given)
{
    // The harness is local, so nothing set up here is carried over between two runs of a case. The
    // point is held by a plain pointer and must not be used once the harness is gone.
    DrawerHarness h;
    GrafonPoint* point = c.make(h);
    auto make = [&] { return h.manager->createDefaultGLObject<GrafonTooltip>(); };
    NSmartPtr<GrafonTooltip> tooltip = make(), label = make();
    auto give = [&] {
        point->setTooltip(tooltip);
        point->setLabel(label);
    };
    if (given == Given::BeforeTheUpdates)
        give();
    else if (given == Given::InPlaceOfOthersAfterTheUpdates) {
        // Others occupy the point through both updates, so the later give() has to replace
        // attachments that are already placed, not fill an empty point.
        point->setTooltip(make());
        point->setLabel(make());
    }
    h.update();
    h.frame();
    // The state changes between two complete update and frame rounds. The first round establishes
    // the anchors that the second can treat as old; with a single round there would be no earlier
    // position to compare.
    point->setState(c.moved());
    h.update();
    h.frame();
    // Comes after the last update on purpose. Just a frame follows, so the anchors have to come
    // from what the earlier updates left behind; an update after this line would place the
    // attachments anew and hide a failure.
    if (given != Given::BeforeTheUpdates)
        give();
    // Runs for each moment, the reference included, so that all results are read after the same
    // two updates and three frames.
    h.frame();
    Attached out;
    // Passed because the call takes an orientation; its value is not looked at afterwards.
    int32_t orientation = 0;
    out.labelsAllowed = point->series()->drawer()->labelsAllowed(orientation);
    // Both checks are needed before placeOf(): the first protects its dereference of the origin,
    // the second leaves the result empty for an origin that is not in the scene.
    if (tooltip->origin() && tooltip->origin()->parent())
        out.tooltip = placeOf(tooltip);
    if (label->origin() && label->origin()->parent())
        out.label = placeOf(label);
    return out;
}

TEST(LateTooltip, ATooltipOrLabelGivenAfterTheUpdateStandsWhereOneGivenBeforeItStands)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        // The reference is drawn anew for each case instead of being written down as numbers, so
        // the test holds the late places to whatever the drawer itself computes, and needs no
        // change when a drawer's layout does.
        const Attached want = drawn(c, Given::BeforeTheUpdates);
        // An ASSERT, since the value is dereferenced below. It leaves the whole test, so the cases
        // after a failing one are not run; the traces name the case and the moment.
        ASSERT_TRUE(want.tooltip) << "a tooltip given before the update is attached";
        for (Given given : {Given::AfterTheUpdates, Given::InPlaceOfOthersAfterTheUpdates}) {
            SCOPED_TRACE(given == Given::AfterTheUpdates ? "given after the updates"
                                                         : "in place of others after the updates");
            const Attached got = drawn(c, given);
            ASSERT_TRUE(got.tooltip) << "attached at once";
            {
                // The inner block ends this trace before the label checks, so their failures are
                // not marked as the tooltip's as well.
                SCOPED_TRACE("tooltip");
                expectSamePlace(*got.tooltip, *want.tooltip);
            }
            // A drawer that takes no labels attaches a label given between
            // updates only at the next one.
            if (got.labelsAllowed) {
                // Both sides are tested because either one may be empty, and each is dereferenced
                // in the comparison that follows.
                ASSERT_TRUE(got.label && want.label) << "labels attached";
                SCOPED_TRACE("label");
                expectSamePlace(*got.label, *want.label);
            }
        }
    }
}

} // namespace latetooltiptests
