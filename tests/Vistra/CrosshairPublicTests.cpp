// The public crosshair and its hairs: what they write into the chart's
// crosshair, the weakly held target point, the delegate bridge and the
// drag reports it passes on, and adding and removing crosshairs on the
// cartesian system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GrafonCrosshair.h"
#include "NGLEvent.h"
#include "VistraCartesianSystem.h"
#include "VistraCrosshair.h"
#include "VistraLineDash.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"
#include "internal/VistraAccess.h"
#include "internal/VistraCrosshairAccess.h"
#include "internal/VistraLabelAccess.h"

namespace crosshairpublictests {

using vistra::CrosshairAccess;

// Keeps the name of each report and the crosshair that came with it, in order of arrival. The
// crosshairs are plain pointers meant for comparison only; they do not keep anything alive.
class RecordingDelegate : public vistra::VistraCrosshairDelegate {
public:
    void crosshairDelegateCrosshairDidBeginMoving(vistra::VistraCrosshair& crosshair) override
    {
        record("begin", crosshair);
    }
    void crosshairDelegateCrosshairDidMove(vistra::VistraCrosshair& crosshair) override { record("move", crosshair); }
    void crosshairDelegateCrosshairDidEndMoving(vistra::VistraCrosshair& crosshair) override
    {
        record("end", crosshair);
    }
    // The one place that appends to both vectors, so entry i of calls and entry i of crosshairs
    // belong to the same report.
    void record(const char* what, vistra::VistraCrosshair& crosshair)
    {
        calls.push_back(what);
        crosshairs.push_back(&crosshair);
    }
    std::vector<std::string> calls;
    std::vector<vistra::VistraCrosshair*> crosshairs;
};

// Searches by identity, not by equality. A null list counts as holding nothing, so the function
// can be asked before any crosshair was added.
bool coreListHolds(GrafonCartesianSystem* system3D, GrafonCrosshair* crosshair3D)
{
    NMutableArray* list = system3D->crosshairs();
    for (uint64_t i = 0; list && i < list->count(); ++i)
        if (list->objectAtIndexNR(i) == crosshair3D)
            return true;
    return false;
}

} // namespace crosshairpublictests

using crosshairpublictests::RecordingDelegate;
using vistra::CrosshairAccess;

// Each property lands in the chart's crosshair or hair; colours and the
// tooltip are mirrored and converted.
TEST(PublicCrosshair, PropertiesWriteTheCoreCrosshairAndHairs)
{
    // Values are set on the public object and read back from the core one, so a setter that only
    // remembered its value on the public side would fail here.
    std::shared_ptr<vistra::VistraCrosshair> crosshair = vistra::VistraCrosshair::crosshair();
    GrafonCrosshair* core = CrosshairAccess::crosshair3D(*crosshair);
    EXPECT_EQ(crosshair->thickness(), 1);
    EXPECT_FALSE(crosshair->shouldJumpToClick());
    EXPECT_TRUE(crosshair->placeOnTop());
    // The public hairs wrap the three hairs the core crosshair already owns, so both sides must
    // lead to the same objects.
    EXPECT_EQ(CrosshairAccess::hair3D(*crosshair->xHair()), core->xHair());
    EXPECT_EQ(CrosshairAccess::hair3D(*crosshair->yHair()), core->yHair());
    EXPECT_EQ(CrosshairAccess::hair3D(*crosshair->zHair()), core->zHair());
    // A new hair has no colour in either half and therefore draws nothing, although it is visible
    // and draggable from the start.
    for (const auto& hair : {crosshair->xHair(), crosshair->yHair(), crosshair->zHair()}) {
        EXPECT_FALSE(hair->firstHalfColor());
        EXPECT_FALSE(hair->secondHalfColor());
        EXPECT_TRUE(hair->visible());
        EXPECT_TRUE(hair->isDraggable());
        EXPECT_EQ(hair->tooltipPosition(), vistra::VistraHairTooltipPositionHigh);
    }

    // Each of these three values differs from the default checked above: 1 becomes 3, false
    // becomes true and true becomes false. A setter without effect cannot pass.
    crosshair->setThickness(3);
    crosshair->setShouldJumpToClick(true);
    crosshair->setPlaceOnTop(false);
    // The two components differ in size and sign, so exchanged axes or a flipped sign would be
    // noticed.
    crosshair->setImageOffset(vistra::Point2D{4, -2});
    EXPECT_EQ(core->m_thickness, 3);
    EXPECT_TRUE(core->m_shouldJumpToClick);
    EXPECT_FALSE(core->m_placeOnTop);
    EXPECT_EQ(core->m_imageOffset.x, 4);
    EXPECT_EQ(core->m_imageOffset.y, -2);

    std::shared_ptr<vistra::VistraHair> y = crosshair->yHair();
    y->setValue(12.5);
    y->setHostsOnSAxis(true);
    y->setSnapToMajorTicks(true);
    y->setSnapToMinorTicks(true);
    y->setDraggable(false);
    // The default is high, so the change to low is visible; the core stores low as 0.
    y->setTooltipPosition(vistra::VistraHairTooltipPositionLow);
    // Only the first half gets a colour. The check that the second half is still empty shows that
    // the halves are independent.
    y->setFirstHalfColor(vistra::Color::rgb(1, 0, 0));
    GrafonHair* y3D = core->yHair();
    EXPECT_EQ(y3D->m_value, 12.5);
    EXPECT_TRUE(y3D->m_hostsOnSAxis && y3D->m_snapToMajorTicks && y3D->m_snapToMinorTicks);
    EXPECT_FALSE(y3D->m_draggable);
    EXPECT_EQ(y3D->m_tooltipPosition, 0);
    ASSERT_TRUE(y3D->firstHalfColor());
    // Conversion may make a new colour object, so the packed values are compared and not the
    // pointers.
    EXPECT_EQ(y3D->firstHalfColor()->rgba(), NColor::colorWithRGBA(255, 0, 0, 255)->rgba());
    EXPECT_FALSE(y3D->secondHalfColor());
    // Unlike setFirstHalfColor, this reaches the second half too, which was empty until now. It is
    // read from both the public hair and the core hair.
    y->setColor(vistra::Color::rgb(0, 0, 1));
    EXPECT_EQ(y->secondHalfColor(), vistra::Color::rgb(0, 0, 1));
    EXPECT_EQ(y3D->secondHalfColor()->rgba(), NColor::colorWithRGBA(0, 0, 255, 255)->rgba());

    std::shared_ptr<vistra::VistraTooltip> tooltip = vistra::VistraTooltip::create();
    y->setTooltip(tooltip);
    // The public getter hands back the very object that was set, while the core hair receives the
    // core tooltip belonging to it. Setting null has to clear the core side as well.
    EXPECT_EQ(y->tooltip(), tooltip);
    EXPECT_EQ(y3D->tooltip(), vistra::LabelAccess::tooltip3D(tooltip.get()));
    y->setTooltip(nullptr);
    EXPECT_FALSE(y3D->tooltip());

    std::shared_ptr<vistra::VistraLineDash> dash = vistra::VistraLineDash::create(std::vector<float>{3, 1});
    crosshair->setLineDash(dash);
    EXPECT_EQ(crosshair->lineDash(), dash);
    ASSERT_TRUE(core->lineDash());
    // The length is the sum of the pattern, 3 + 1 = 4, and not its number of entries, which would
    // be 2.
    EXPECT_EQ(core->lineDash()->patternLength(), 4);
    crosshair->setLineDash(nullptr);
    EXPECT_FALSE(core->lineDash());

    // The colour factory colours both halves of the three hairs.
    std::shared_ptr<vistra::VistraCrosshair> coloured =
        vistra::VistraCrosshair::crosshair(vistra::Color::gray(1), 2, std::weak_ptr<vistra::VistraPoint>());
    // The factory passes its second argument on as the thickness. Its third is an empty weak
    // pointer, so this crosshair is made without a target point.
    EXPECT_EQ(CrosshairAccess::crosshair3D(*coloured)->m_thickness, 2);
    for (const auto& hair : {coloured->xHair(), coloured->yHair(), coloured->zHair()}) {
        EXPECT_TRUE(CrosshairAccess::hair3D(*hair)->firstHalfColor());
        EXPECT_TRUE(CrosshairAccess::hair3D(*hair)->secondHalfColor());
    }
}

// The target point is held weakly; setting a point that is gone clears
// the core target, and the crossing then follows the hair values.
TEST(PublicCrosshair, AReleasedTargetPointClearsTheCoreTarget)
{
    std::shared_ptr<vistra::VistraPoint> point =
        vistra::VistraPoint::create(vistra::VistraPointState::alignedToX(2, 5), nullptr);
    std::shared_ptr<vistra::VistraCrosshair> crosshair =
        vistra::VistraCrosshair::crosshair(vistra::Color::gray(0), 1, point);
    GrafonCrosshair* core = CrosshairAccess::crosshair3D(*crosshair);
    EXPECT_EQ(crosshair->targetPoint(), point);
    EXPECT_EQ(core->targetPoint(), vistra::PointAccess::point3D(*point));

    // setTargetPoint takes a weak pointer, so this copy can still be passed on after the point
    // itself is gone.
    std::weak_ptr<vistra::VistraPoint> weak = point;
    point.reset();
    // The test held the only strong reference it knows of. Had the crosshair kept one too, the
    // point would still be returned here.
    EXPECT_FALSE(crosshair->targetPoint());
    // An expired pointer acts like no target. The core target is checked only after this call,
    // since it is the setting that clears it.
    crosshair->setTargetPoint(weak);
    EXPECT_FALSE(core->targetPoint());
}

// The first non-null delegate makes the bridge; nil and back reuse it.
TEST(PublicCrosshair, TheDelegateBridgeIsMadeOnceAndKept)
{
    std::shared_ptr<vistra::VistraCrosshair> crosshair = vistra::VistraCrosshair::crosshair();
    GrafonCrosshair* core = CrosshairAccess::crosshair3D(*crosshair);
    // Null before any delegate was set must not create a bridge, and the core crosshair stays
    // without a delegate.
    crosshair->setDelegate(nullptr);
    EXPECT_FALSE(CrosshairAccess::bridge(*crosshair));
    EXPECT_FALSE(core->delegate());

    auto first = std::make_shared<RecordingDelegate>();
    crosshair->setDelegate(first);
    // Remembered so that the address can be compared after the delegate has been removed and
    // replaced.
    GrafonCrosshairDelegatePrivate* bridge = CrosshairAccess::bridge(*crosshair);
    ASSERT_TRUE(bridge);
    EXPECT_EQ(core->delegate(), static_cast<GrafonCrosshairDelegate*>(bridge));
    // Removing the delegate empties the public side, but the bridge object survives for the next
    // one.
    crosshair->setDelegate(nullptr);
    EXPECT_FALSE(crosshair->delegate());
    auto second = std::make_shared<RecordingDelegate>();
    crosshair->setDelegate(second);
    // The second delegate is served by the bridge made for the first. The core delegate is still
    // that bridge, so only the public target behind it has changed.
    EXPECT_EQ(CrosshairAccess::bridge(*crosshair), bridge);
    EXPECT_EQ(core->delegate(), static_cast<GrafonCrosshairDelegate*>(bridge));
    EXPECT_EQ(crosshair->delegate(), second);
}

// A drag synthesised on the chart's crosshair reaches the delegate as
// begin, move and end, with the public crosshair; without a delegate, or
// once the delegate is gone, nothing is called.
TEST(PublicCrosshair, TheDelegateHearsADragInOrder)
{
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<vistra::VistraCrosshair> crosshair = vistra::VistraCrosshair::crosshair();
    crosshair->xHair()->setColor(vistra::Color::rgb(1, 0, 0));
    crosshair->setShouldJumpToClick(true);
    chart->cartesianSystem()->addCrosshair(crosshair);
    GrafonCrosshair* core = CrosshairAccess::crosshair3D(*crosshair);

    auto delegate = std::make_shared<RecordingDelegate>();
    crosshair->setDelegate(delegate);
    // One drag from x = 10 to x = 30 at constant height, a single event per phase. Began, changed
    // and ended should each yield exactly one report.
    core->handleGrabbing(NPoint{10, 10}, NGLEventPhaseBegan);
    core->handleGrabbing(NPoint{20, 10}, NGLEventPhaseChanged);
    core->handleGrabbing(NPoint{30, 10}, NGLEventPhaseEnded);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "move", "end"}));
    // The reports carry the public crosshair and not the core one that handled the events, the
    // same object all three times.
    EXPECT_EQ(delegate->crosshairs,
              (std::vector<vistra::VistraCrosshair*>{crosshair.get(), crosshair.get(), crosshair.get()}));

    // The bridge is still in place but has nobody to report to. There is no expectation after this
    // event; the step passes if handling it does no harm.
    crosshair->setDelegate(nullptr);
    core->handleGrabbing(NPoint{10, 10}, NGLEventPhaseBegan);
    crosshair->setDelegate(delegate);
    // The test gives up its reference before the last event, so the ended phase meets a delegate
    // that no longer exists. Its records are gone with it, and again only an orderly return is
    // tested.
    delegate.reset();
    core->handleGrabbing(NPoint{10, 10}, NGLEventPhaseEnded);
    chart->cartesianSystem()->removeAllCrosshairs();
}

// Added crosshairs belong to the system's chart and sit in the core list;
// removing one or all leaves each without a chart; nil is ignored.
TEST(PublicCrosshair, AddedCrosshairsBelongToTheSystemsChartUntilRemoved)
{
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
    GrafonCartesianSystem* system3D = vistra::CartesianSystemAccess::system3D(*system);
    std::shared_ptr<vistra::VistraCrosshair> first = vistra::VistraCrosshair::crosshair();
    std::shared_ptr<vistra::VistraCrosshair> second = vistra::VistraCrosshair::crosshair();

    // Null is passed both to add and to remove while the system is still empty, and neither call
    // may leave an entry behind.
    system->addCrosshair(nullptr);
    system->removeCrosshair(nullptr);
    EXPECT_TRUE(system->crosshairs().empty());
    // The core list may be absent or present with no entries; both count as empty.
    EXPECT_FALSE(system3D->crosshairs() && system3D->crosshairs()->count() > 0);
    system->addCrosshair(first);
    system->addCrosshair(second);
    // Crosshairs are listed in the order in which they were added.
    EXPECT_EQ(system->crosshairs(), (std::vector<std::shared_ptr<vistra::VistraCrosshair>>{first, second}));
    // Adding connects both layers: the public crosshair reports the public chart, and its core
    // crosshair reports the core chart.
    EXPECT_EQ(first->chart(), chart);
    EXPECT_EQ(CrosshairAccess::crosshair3D(*first)->chart(), ground.grafon.get());
    EXPECT_TRUE(crosshairpublictests::coreListHolds(system3D, CrosshairAccess::crosshair3D(*second)));

    // Removing one detaches it from the chart and from the core list, and leaves the other where
    // it was.
    system->removeCrosshair(first);
    EXPECT_FALSE(first->chart());
    EXPECT_FALSE(crosshairpublictests::coreListHolds(system3D, CrosshairAccess::crosshair3D(*first)));
    EXPECT_EQ(system->crosshairs(), (std::vector<std::shared_ptr<vistra::VistraCrosshair>>{second}));

    // A removed crosshair can be added again. It now stands behind the second one, and the removal
    // of all has to detach both, including the one that came back.
    system->addCrosshair(first);
    system->updateCrosshairs();
    system->removeAllCrosshairs();
    EXPECT_TRUE(system->crosshairs().empty());
    EXPECT_FALSE(first->chart());
    EXPECT_FALSE(second->chart());
    EXPECT_FALSE(crosshairpublictests::coreListHolds(system3D, CrosshairAccess::crosshair3D(*second)));
}
