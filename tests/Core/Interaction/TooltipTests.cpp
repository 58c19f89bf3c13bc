// The chart tooltip in a small fake chart: the bubble's rectangle for each
// pin side, the origin's projection with its clip test, lockings, wheel
// mode and transitions, the tooltip drawn only in frames its origin placed
// it in, the fitting into the chart frame and into a projected area, and
// the animated hiding measured by a clock of the test's own.
#include <cmath>
#include <string>

#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NGLClock.h"
#include "NGLRenderTree.h"
#include "TooltipTestSupport.h"

using testsupport::str;
using tooltiptest::FakeChartFixture;
using tooltiptest::prepareInfo;
using tooltiptest::Reports;

namespace tooltiptests {

const NRect kClip{NPoint{10, 20}, NSize{200, 100}};

N_DECLARE_CLASSNAME(TooltipTestClock);
N_DEFINE_CLASSNAME(TooltipTestClock);

class TooltipTestClock : public NInherits<TooltipTestClock, NGLClock, TooltipTestClock_className> {
public:
    double now() override { return seconds; }
    double seconds = 100.0;
};

std::string rectText(const NRect& r)
{
    char text[96];
    snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

class Tooltip : public FakeChartFixture {
protected:
    // The tooltip's origin prepared once in the chart's tree: what it reported.
    std::vector<NVector> projectOnce(GrafonTooltip* tooltip, NObject* record, bool picking = false)
    {
        Reports reports(tooltip->origin());
        tooltip->origin()->prepare(prepareInfo(kClip, record, picking));
        return reports.points;
    }
};

// Margins L 3, R 1, B 2, T 7 about the anchor (100, 50), size 40 x 20.
TEST_F(Tooltip, RectangleForEachPinSideAndNoneOutsideTheTable)
{
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("tip");
    tooltip->setMargin(NGLMargin{3, 1, 2, 7});
    commit();
    const struct {
        int32_t side;
        NRect expected;
    } cases[] = {
        {0, {{82, 45}, {40, 20}}}, {3, {{82, 45}, {40, 20}}}, {1, {{102, 35}, {40, 20}}}, {2, {{62, 35}, {40, 20}}},
        {4, {{82, 25}, {40, 20}}}, {5, {{0, 0}, {0, 0}}},     {-1, {{0, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        NRect r;
        std::string log = testsupport::captureDebugOutput([&] {
            r = tooltip->rectForArrowOrientation(c.side, NPoint{100, 50}, NSize{40, 20});
        });
        EXPECT_EQ(rectText(r), rectText(c.expected)) << "side " << c.side;
        bool inTable = c.side >= 0 && c.side <= 4;
        EXPECT_EQ(log.find("unsupported arrow orientation") != std::string::npos, !inTable) << c.side << log;
    }
}

TEST_F(Tooltip, DefaultPinSideOutsideTheTableIsRefused)
{
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("tip");
    for (int32_t side : {5, -1, 1}) {
        std::string log = testsupport::captureDebugOutput(
            [&] { tooltip->setDefaultArrowOrientation(NWTooltipArrowOrientation(side)); });
        commit();
        bool inTable = side == 1;
        EXPECT_EQ(tooltip->defaultArrowOrientation(), inTable ? side : NWTooltipArrowOrientationBottom) << side;
        EXPECT_EQ(log.find("unsupported arrow orientation") != std::string::npos, !inTable) << side << log;
    }
}

// The clip rectangle is (10, 20) to (210, 120). A point is rounded first,
// then shifted by the margins (x + L - R, y + B - T) and tested with
// 0.0001 of slack; lockings test only the coordinate they leave free.
TEST_F(Tooltip, OriginReportsOnlyPointsThatPassItsClipTest)
{
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("tip");
    NSmartPtr<GrafonUserInfo> plain = GrafonUserInfo::userInfo(false, 1);
    NSmartPtr<GrafonWheelInfo> wheel = GrafonWheelInfo::wheelInfo(false, 1, 0.5f, false);
    const struct {
        const char* name;
        int32_t locking;
        NVector pivot;
        NGLMargin margin;
        GrafonUserInfo* record;
        bool reported;
        NPoint at;
    } cases[] = {
        {"left edge within the slack", 0, {20, 50, 0, 1}, {0, 10.00005, 0, 0}, plain, true, {20, 50}},
        {"left edge beyond the slack", 0, {20, 50, 0, 1}, {0, 10.0002, 0, 0}, plain, false, {}},
        {"top edge within the slack", 0, {50, 120, 0, 1}, {0, 0, 0.00005, 0}, plain, true, {50, 120}},
        {"top edge beyond the slack", 0, {50, 120, 0, 1}, {0, 0, 0.0002, 0}, plain, false, {}},
        {"right edge beyond", 0, {211, 50, 0, 1}, {0, 0, 0, 0}, plain, false, {}},
        {"locked left, x free of the test", 1, {-500, 50, 0, 1}, {0, 0, 0, 0}, plain, true, {10, 50}},
        {"locked left, y outside", 1, {50, 500, 0, 1}, {0, 0, 0, 0}, plain, false, {}},
        {"locked right", 2, {1000, 60, 0, 1}, {0, 0, 0, 0}, plain, true, {210, 60}},
        {"locked bottom, y free of the test", 3, {50, -400, 0, 1}, {0, 0, 0, 0}, plain, true, {50, 20}},
        {"locked bottom, x outside", 3, {-50, 50, 0, 1}, {0, 0, 0, 0}, plain, false, {}},
        {"locked top", 4, {60, 999, 0, 1}, {0, 0, 0, 0}, plain, true, {60, 120}},
        {"wheel mode skips the test", 0, {-50, 500, 0, 1}, {0, 0, 0, 0}, wheel, true, {-50, 500}},
        {"locking 5 reports nothing", 5, {50, 50, 0, 1}, {0, 0, 0, 0}, plain, false, {}},
        {"locking -1 reports nothing", -1, {50, 50, 0, 1}, {0, 0, 0, 0}, plain, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tooltip->setMargin(c.margin);
        tooltip->origin()->setNewPivot(c.pivot);
        tooltip->origin()->setPositionLocking(GrafonTooltipPositionLocking(c.locking));
        commit();
        std::vector<NVector> points = projectOnce(tooltip, c.record);
        ASSERT_EQ(points.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(points[0].x, c.at.x);
            EXPECT_EQ(points[0].y, c.at.y);
        }
    }
    // Nothing in a colour-picking pass.
    tooltip->setMargin(NGLMargin{0, 0, 0, 0});
    tooltip->origin()->setPositionLocking(GrafonTooltipPositionLockingNone);
    tooltip->origin()->setNewPivot(NVector(50, 50, 0, 1));
    commit();
    EXPECT_EQ(projectOnce(tooltip, plain, true).size(), 0u);
    EXPECT_EQ(projectOnce(tooltip, plain).size(), 1u);
}

// With an old pivot (w > 0) the point slides by the record's transition;
// without one it jumps. The offset blends alike; halves round away from 0.
TEST_F(Tooltip, OriginSlidesFromItsOldPivotByTheTransition)
{
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("tip");
    tooltip->origin()->setOnlyInsideFrame(false);
    const struct {
        const char* name;
        NVector oldPivot;
        NVector newPivot;
        NPoint newOffset;
        float transition;
        NPoint at;
    } cases[] = {
        {"quarter way", {0, 0, 0, 1}, {100, 40, 0, 1}, {4, -8}, 0.25f, {26, 8}},
        {"old pivot unset", {0, 0, 0, 0}, {100, 40, 0, 1}, {4, -8}, 0.25f, {101, 38}},
        {"halves away from zero", {0, 0, 0, 0}, {10, 40, 0, 1}, {2, -2}, 0.25f, {11, 40}},
        {"negative halves", {0, 0, 0, 0}, {-10, -40, 0, 1}, {-2, 2}, 0.25f, {-11, -40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GrafonTooltipOrigin* origin = tooltip->origin();
        origin->setOldPivot(c.oldPivot);
        origin->setNewPivot(c.newPivot);
        origin->setNewOffset(c.newOffset);
        commit();
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        record->transition = c.transition;
        std::vector<NVector> points = projectOnce(tooltip, record);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].x, c.at.x);
        EXPECT_EQ(points[0].y, c.at.y);
    }
}

// The origin's tree is prepared before the tooltip tree: the tooltip is
// drawn in a frame only when its origin placed it during that frame.
TEST_F(Tooltip, DrawnOnlyInFramesItsOriginPlacedIt)
{
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("tip");
    NSmartPtr<NGLRenderTree> data = manager->createDefaultGLObject<NGLRenderTree>();
    NSmartPtr<NGLRenderTree> tips = manager->createDefaultGLObject<NGLRenderTree>();
    NSmartPtr<GrafonTooltipHolder> holder = manager->createGLObject<GrafonTooltipHolder>();
    holder->setChartSettingsDelegate(chart.get());
    data->addSubObject(tooltip->origin());
    tips->addSubObject(holder);
    holder->addSubObject(tooltip);
    commit();
    NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
    const struct {
        NVector pivot;
        bool prepareOrigin;
        bool drawn;
    } frames[] = {
        {{50, 50, 0, 1}, true, true},
        {{50, 50, 0, 1}, false, false}, // its tree not prepared
        {{500, 50, 0, 1}, true, false}, // clipped
        {{60, 70, 0, 1}, true, true},
    };
    int index = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(index++);
        tooltip->origin()->setNewPivot(f.pivot);
        commit();
        if (f.prepareOrigin)
            data->prepare(prepareInfo(kClip, record));
        tips->prepare(prepareInfo(kClip, record));
        EXPECT_EQ(tooltip->displayed(), f.drawn);
    }
    // Never placed, never drawn.
    NSmartPtr<GrafonTooltip> other = make<GrafonTooltip>("other");
    holder->addSubObject(other);
    commit();
    tips->prepare(prepareInfo(kClip, record));
    EXPECT_FALSE(other->displayed());
}

// A bubble wider than the chart frame ends aligned to its right edge; one
// that fits is moved inside.
TEST_F(Tooltip, KeptInsideTheChartFrameAlignedRightWhenWider)
{
    chart->frame = NRect{NPoint{0, 0}, NSize{100, 80}};
    const struct {
        const char* text;
        NPoint at;
    } cases[] = {{"a tooltip far wider than its chart", {50, 40}}, {"short", {98, 40}}, {"short", {2, 40}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.at.x));
        NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>(c.text);
        tooltip->projectToPoint(tooltip->origin(), NVector(float(c.at.x), float(c.at.y), 0, 1));
        NRect frame = tooltip->frameNonatomic();
        ASSERT_GT(frame.size.width, 0);
        if (frame.size.width > 100) {
            EXPECT_EQ(frame.origin.x + frame.size.width, 100) << rectText(frame);
        } else {
            EXPECT_GE(frame.origin.x, 0) << rectText(frame);
            EXPECT_LE(frame.origin.x + frame.size.width, 100) << rectText(frame);
        }
        EXPECT_TRUE(tooltip->visibleInternalNonatomic());
    }
}

// A label wider than the area it must fit turns by pi/2 when scaling is
// off; with scaling on it shrinks by the smaller ratio, never above 1.
TEST_F(Tooltip, LabelFitsItsProjectedArea)
{
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("a label of some width");
    NSize size = tooltip->contentSizeNonatomic();
    ASSERT_GT(size.width, 40);
    const struct {
        const char* name;
        NRect area;
        NGLMargin margin;
        bool scaling;
        float rotation;
        double factor;
    } cases[] = {
        {"narrow, turned", {{0, 0}, {30, 200}}, {2, 3, 0, 0}, false, 1.5707964f, 1},
        {"wide enough, not turned", {{0, 0}, {400, 200}}, {2, 3, 0, 0}, false, 0, 1},
        {"narrow, shrunk by the width", {{0, 0}, {30, 200}}, {2, 3, 0, 0}, true, 0, 25 / size.width},
        {"low, shrunk by the height", {{0, 0}, {400, size.height / 2 + 4}}, {0, 0, 1, 3}, true, 0, 0.5},
        {"large, not grown", {{0, 0}, {1000, 1000}}, {0, 0, 0, 0}, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonTooltipAreaPolygon> area = GrafonTooltipAreaPolygon::polygonWithBoundingRect(c.area, c.margin);
        tooltip->origin()->setOldAreaPolygon(area);
        tooltip->origin()->setNewAreaPolygon(area);
        tooltip->origin()->setNewPivot(NVector(50, 50, 0, 1));
        tooltip->setShouldScaleToProjArea(c.scaling);
        commit();
        ASSERT_EQ(projectOnce(tooltip, GrafonUserInfo::userInfo(false, 1)).size(), 1u);
        ASSERT_TRUE(tooltip->origin()->projectedAreaPolygonNonatomic());
        EXPECT_FLOAT_EQ(tooltip->rotationNonatomic(), c.rotation);
        EXPECT_NEAR(tooltip->scaleFactorNonatomic(), c.factor, 1e-6);
    }
}

// Hiding over half a second: visible and shrinking until the half second
// has passed, hidden at the frame after; showing is visible at once.
TEST_F(Tooltip, AnimatedHideStaysVisibleUntilItsDurationEnds)
{
    NSmartPtr<TooltipTestClock> clock = NNew<TooltipTestClock>();
    manager->setClock(clock);
    NSmartPtr<GrafonTooltip> tooltip = make<GrafonTooltip>("tip");
    tooltip->setVisible(true);
    commit();
    ASSERT_FLOAT_EQ(tooltip->scaleNonatomic(), 1);
    tooltip->setVisibleAnimated(false, 0.5f);
    const struct {
        double at;
        bool visible;
    } hiding[] = {{100.0, true}, {100.25, true}, {100.45, true}, {100.6, true}, {100.7, false}};
    float previous = 1.01f;
    for (const auto& step : hiding) {
        clock->seconds = step.at;
        commit();
        EXPECT_EQ(tooltip->visibleNonatomic(), step.visible) << step.at;
        EXPECT_LT(tooltip->scaleNonatomic(), previous) << step.at;
        previous = std::max(tooltip->scaleNonatomic(), 0.0101f);
    }
    EXPECT_FLOAT_EQ(tooltip->scaleNonatomic(), 0.01f);
    EXPECT_FALSE(tooltip->origin()->visibleNonatomic());

    tooltip->setVisibleAnimated(true, 0.5f);
    clock->seconds = 101;
    commit();
    EXPECT_TRUE(tooltip->visibleNonatomic());
    EXPECT_TRUE(tooltip->origin()->visibleNonatomic());
    clock->seconds = 101.25;
    commit();
    EXPECT_GT(tooltip->scaleNonatomic(), 0.3f);
    EXPECT_LT(tooltip->scaleNonatomic(), 0.7f);
    clock->seconds = 102;
    commit();
    EXPECT_FLOAT_EQ(tooltip->scaleNonatomic(), 1);
}

} // namespace tooltiptests
