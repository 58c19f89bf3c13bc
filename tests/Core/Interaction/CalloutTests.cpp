// Callouts and the tooltip holder in a small fake chart: the columns the
// holder lays out, the diagonal attempts, the free placement with short
// distances, the connection positions of broken lines, the radial
// placement in wheel mode (at the wheel's centre too), callouts located by
// origin, the line colour read back, refused table values and the callout
// points' hold on their callouts.
#include <cmath>
#include <string>

#include "GrafonCallout.h"
#include "GrafonTooltipHolder.h"
#include "TooltipTestSupport.h"

using testsupport::str;
using tooltiptest::FakeChartFixture;
using tooltiptest::prepareInfo;

namespace callouttests {

int calloutOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string calloutRect(const NRect& r)
{
    char text[96];
    snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

class Callouts : public FakeChartFixture {
protected:
    Callouts() : holder(manager->createGLObject<GrafonTooltipHolder>())
    {
        holder->setChartSettingsDelegate(chart.get());
    }

    // A callout under the holder, committed.
    NSmartPtr<GrafonCallout> callout(const char* text, GrafonCalloutOverlappingPrevention prevention, float distance)
    {
        NSmartPtr<GrafonCallout> made = make<GrafonCallout>(text);
        made->setPreventOverlapping(prevention);
        made->setDistance(distance);
        holder->addSubObject(made);
        commit();
        return made;
    }

    NSmartPtr<GrafonTooltipHolder> holder;
};

// Frame (20, 10, 400 x 240). Three anchors left of the middle share the
// left column's three slots of 80, lowest anchor at the bottom, the column
// right-aligned at 20 + W; one right of it sits alone in the right
// column, left-aligned at 420 - its width.
TEST_F(Callouts, ColumnsShareEqualSlotsLowestAnchorAtTheBottom)
{
    chart->frame = NRect{NPoint{20, 10}, NSize{400, 240}};
    const struct {
        const char* text;
        NVector anchor;
        bool right;
        int slot;
        int slots;
    } cases[] = {
        {"top left", {50, 200, 0, 1}, false, 2, 3},
        {"a longer one at the bottom", {60, 30, 0, 1}, false, 0, 3},
        {"middle", {70, 120, 0, 1}, false, 1, 3},
        {"right", {300, 100, 0, 1}, true, 0, 1},
    };
    std::vector<NSmartPtr<GrafonCallout>> made;
    double widest[2] = {0, 0};
    for (const auto& c : cases) {
        made.push_back(callout(c.text, GrafonCalloutOverlappingPreventionColumns, 20));
        widest[c.right] = std::max(widest[c.right], made.back()->contentSizeNonatomic().width);
    }
    for (size_t i = 0; i < made.size(); ++i)
        made[i]->projectToPoint(made[i]->origin(), cases[i].anchor);
    ASSERT_EQ(holder->leftColumnNonatomic()->count(), 3u);
    ASSERT_EQ(holder->rightColumnNonatomic()->count(), 1u);
    holder->prepare(prepareInfo(chart->frame, GrafonUserInfo::userInfo(false, 1)));
    for (size_t i = 0; i < made.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        NSize size = made[i]->contentSizeNonatomic();
        double step = 240.0 / c.slots;
        double x = c.right ? 420 - widest[1] : 20 + widest[0] - size.width;
        double y = 10 + (c.slot + 0.5) * step - size.height / 2;
        EXPECT_EQ(calloutRect(made[i]->frameNonatomic()), calloutRect(NRect{NPoint{x, y}, size}));
        EXPECT_TRUE(made[i]->visibleInternalNonatomic());
        // The line starts at the anchor.
        EXPECT_EQ(made[i]->lineTransformNonatomic().m[12], c.anchor.x);
        EXPECT_EQ(made[i]->lineTransformNonatomic().m[13], c.anchor.y);
        EXPECT_TRUE(made[i]->lineModelNonatomic());
    }
    EXPECT_EQ(holder->leftColumnNonatomic()->count(), 0u);
    EXPECT_EQ(holder->rightColumnNonatomic()->count(), 0u);
}

// Without always-inside-plot-area the four diagonal attempts are the same
// place: a second callout at the first one's anchor goes to a column.
TEST_F(Callouts, DiagonalAttemptsThatAllOverlapEndInAColumn)
{
    NSmartPtr<GrafonCallout> first = callout("first", GrafonCalloutOverlappingPreventionDiagonals, 30);
    NSmartPtr<GrafonCallout> second = callout("second", GrafonCalloutOverlappingPreventionDiagonals, 30);
    for (GrafonCallout* each : {first.get(), second.get()}) {
        each->setAlwaysInsidePlotArea(false);
    }
    commit();
    first->projectToPoint(first->origin(), NVector(100, 100, 0, 1));
    second->projectToPoint(second->origin(), NVector(100, 100, 0, 1));
    ASSERT_TRUE(holder->placedNonatomic());
    EXPECT_EQ(holder->placedNonatomic()->count(), 1u);
    EXPECT_EQ(holder->leftColumnNonatomic()->count(), 1u);
    EXPECT_TRUE(first->lineModelNonatomic());
    holder->prepare(prepareInfo(chart->frame, GrafonUserInfo::userInfo(false, 1)));
    EXPECT_EQ(holder->placedNonatomic()->count(), 0u);
}

// Margins L 3, R 1, B 2, T 7: below a distance of 1 the line ends at the
// margin shift (2, -5) and the bubble's corner sits there; from 1 on the
// line runs the 45° diagonal.
TEST_F(Callouts, DistanceBelowOneActsAsZero)
{
    const NVector anchor(100, 100, 0, 1);
    const double d = 1 / 1.4142135623730951;
    const struct {
        float distance;
        NPoint lineEnd;
        NPoint corner;
    } cases[] = {
        {0, {2, -5}, {102, 95}}, {0.5f, {2, -5}, {102, 95}}, {0.99f, {2, -5}, {102, 95}}, {1, {d, d}, {100, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        NSmartPtr<GrafonCallout> made = callout("label", GrafonCalloutOverlappingPreventionNone, c.distance);
        made->setMargin(NGLMargin{3, 1, 2, 7});
        commit();
        made->projectToPoint(made->origin(), anchor);
        EXPECT_NEAR(made->lineEndNonatomic().x, c.lineEnd.x, 1e-6);
        EXPECT_NEAR(made->lineEndNonatomic().y, c.lineEnd.y, 1e-6);
        EXPECT_EQ(made->frameNonatomic().origin.x, c.corner.x);
        EXPECT_EQ(made->frameNonatomic().origin.y, c.corner.y);
        EXPECT_TRUE(made->lineModelNonatomic());
    }
}

// Rectangles relative to the anchor, 20 x 10.
TEST_F(Callouts, ConnectionPositionFollowsTheLineTypeAndSetting)
{
    NSmartPtr<GrafonCallout> made = callout("label", GrafonCalloutOverlappingPreventionNone, 20);
    const struct {
        const char* name;
        GrafonCalloutLineType type;
        GrafonCalloutLineToLabelConnectionPos setting;
        NRect rect;
        int32_t chosen;
        NPoint point;
    } cases[] = {
        {"broken, wholly below",
         GrafonCalloutLineTypeBroken,
         GrafonCalloutConnectionAutomatic,
         {{-10, -30}, {20, 10}},
         7,
         {0, -20}},
        {"broken, above by more than its height",
         GrafonCalloutLineTypeBroken,
         GrafonCalloutConnectionAutomatic,
         {{-10, 15}, {20, 10}},
         2,
         {0, 15}},
        {"broken, level and left",
         GrafonCalloutLineTypeBroken,
         GrafonCalloutConnectionAutomatic,
         {{-30, -5}, {20, 10}},
         5,
         {-10, 0}},
        {"broken, level and right",
         GrafonCalloutLineTypeBroken,
         GrafonCalloutConnectionAutomatic,
         {{5, -5}, {20, 10}},
         4,
         {5, 0}},
        {"broken, above by less than its height",
         GrafonCalloutLineTypeBroken,
         GrafonCalloutConnectionAutomatic,
         {{5, 5}, {20, 10}},
         4,
         {5, 10}},
        {"straight, nearest point",
         GrafonCalloutLineTypeStraight,
         GrafonCalloutConnectionAutomatic,
         {{-10, 15}, {20, 10}},
         2,
         {0, 15}},
        {"straight, nearest corner",
         GrafonCalloutLineTypeStraight,
         GrafonCalloutConnectionAutomatic,
         {{-40, -30}, {20, 10}},
         8,
         {-20, -20}},
        {"set top right",
         GrafonCalloutLineTypeBroken,
         GrafonCalloutConnectionTopRight,
         {{5, 5}, {20, 10}},
         8,
         {25, 15}},
        {"set left centre",
         GrafonCalloutLineTypeStraight,
         GrafonCalloutConnectionLeftCenter,
         {{5, 5}, {20, 10}},
         4,
         {5, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        made->setLineType(c.type);
        made->setLineToLabelConnectionPos(c.setting);
        commit();
        int32_t chosen = -1;
        NPoint point = made->determLineToLabelConnPos(c.rect, false, chosen);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(point.x, c.point.x);
        EXPECT_EQ(point.y, c.point.y);
    }
}

// A value outside its table is refused with a log line, attached or
// not, posted through the setters or straight to the property.
TEST_F(Callouts, LineTypeAndConnectionOutsideTheirTablesKeepThePreviousValue)
{
    NSmartPtr<GrafonCallout> attached = callout("label", GrafonCalloutOverlappingPreventionNone, 20);
    NSmartPtr<GrafonCallout> detached = NNew<GrafonCallout>();
    for (GrafonCallout* each : {attached.get(), detached.get()}) {
        SCOPED_TRACE(each == detached.get() ? "detached" : "attached");
        each->setLineType(GrafonCalloutLineTypeBroken);
        each->setLineToLabelConnectionPos(GrafonCalloutConnectionTopCenter);
        commit();
        std::string log = testsupport::captureDebugOutput([&] {
            each->setLineType(GrafonCalloutLineType(2));
            each->setLineToLabelConnectionPos(GrafonCalloutLineToLabelConnectionPos(9));
            each->setValueForProp(NNumber::numberWithInt(-1), GrafonCalloutLineTypePropKey);
            each->setValueForProp(NNumber::numberWithInt(-1), GrafonCalloutLineToLabelConnectionPosPropKey);
            commit();
        });
        EXPECT_EQ(each->lineType(), GrafonCalloutLineTypeBroken);
        EXPECT_EQ(each->lineToLabelConnectionPos(), GrafonCalloutConnectionTopCenter);
        EXPECT_EQ(calloutOccurrences(log, "unsupported line connection type"), 4) << log;
    }
}

TEST_F(Callouts, LineColourReadsBackPremultiplied)
{
    NSmartPtr<GrafonCallout> attached = callout("label", GrafonCalloutOverlappingPreventionNone, 20);
    NSmartPtr<GrafonCallout> detached = NNew<GrafonCallout>();
    const struct {
        NSmartPtr<NColor> color;
        float expected[4];
    } cases[] = {
        {NColor::colorWithRGBAFloat(1, 0.5f, 0, 0.5f), {0.5f, 0.25f, 0, 0.5f}},
        {NColor::colorWithRGBAFloat(0.2f, 0.4f, 0.8f, 1), {0.2f, 0.4f, 0.8f, 1}},
        {nullptr, {0, 0, 0, 0}},
    };
    for (GrafonCallout* each : {attached.get(), detached.get()})
        for (const auto& c : cases) {
            each->setLineColor(c.color);
            commit();
            NSmartPtr<NColor> read = each->lineColor();
            ASSERT_TRUE(read);
            float components[4];
            read->floatComponentsRGBA(components);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(components[i], c.expected[i], 1.0 / 255) << "component " << i;
        }
}

// A box of 40 x 10 meets the radial line where it enters; without a
// direction it keeps its plain place.
TEST(CalloutGeometry, AngularShiftMovesTheBoxOntoTheRadialLine)
{
    const struct {
        NPoint v;
        NPoint shift;
    } cases[] = {{{0, 20}, {-20, 0}}, {{30, 0}, {0, -5}}, {{0.0005, -0.0009}, {0, 0}}, {{0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        NPoint shift = GrafonCallout::determAngularShift(NPoint{100, 100}, c.v, NSize{40, 10});
        EXPECT_EQ(shift.x, c.shift.x) << c.v.x << ", " << c.v.y;
        EXPECT_EQ(shift.y, c.shift.y) << c.v.x << ", " << c.v.y;
    }
}

// In wheel mode the line runs out of the wheel's centre (the parent's
// origin on screen, here (100, 100)) and the box's border touches its
// end. A point on the centre itself has no outward direction and takes
// the plain diagonal.
TEST_F(Callouts, RadialCalloutTouchesTheLineEndAlsoAtTheWheelCentre)
{
    const struct {
        const char* name;
        NVector pivot;
        NPoint end; // the line end relative to the anchor, truncated
    } cases[] = {
        {"right of the centre", {50, 0, 0, 1}, {30, 0}},
        {"above the centre", {0, 40, 0, 1}, {0, 30}},
        {"on the centre", {0, 0, 0, 1}, {21, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonCallout> made = callout("label", GrafonCalloutOverlappingPreventionNone, 30);
        made->origin()->setNewPivot(c.pivot);
        commit();
        NSmartPtr<NGLPrepareInfo> info = prepareInfo(chart->frame, GrafonWheelInfo::wheelInfo(false, 1, 0, false));
        info->parentTransform = NTransform::makeTranslation(100, 100, 0);
        made->origin()->prepare(info);
        ASSERT_TRUE(made->visibleInternalNonatomic());
        NRect box = made->frameNonatomic();
        ASSERT_TRUE(std::isfinite(box.origin.x) && std::isfinite(box.origin.y)) << calloutRect(box);
        double ex = 100 + c.pivot.x + c.end.x, ey = 100 + c.pivot.y + c.end.y;
        bool onLeftEdge = box.origin.x == ex && box.origin.y <= ey && ey <= box.origin.y + box.size.height;
        bool onBottomEdge = box.origin.y == ey && box.origin.x <= ex && ex <= box.origin.x + box.size.width;
        EXPECT_TRUE(onLeftEdge || onBottomEdge) << calloutRect(box) << " end " << ex << ", " << ey;
        EXPECT_TRUE(made->lineModelNonatomic());
    }
}

// A free callout whose anchor leaves the chart frame is not drawn; one
// located by origin stays, its line cut at the frame's edge.
TEST_F(Callouts, LocatedByOriginStaysWithItsLineCutAtTheFrame)
{
    NSmartPtr<GrafonCallout> loose = callout("free", GrafonCalloutOverlappingPreventionNone, 20);
    NSmartPtr<GrafonCallout> fixed = callout("fixed", GrafonCalloutOverlappingPreventionNone, 20);
    fixed->setLocateByOrigin(true);
    fixed->setOrigin(NPoint{10, 10});
    commit();
    EXPECT_FALSE(fixed->origin()->onlyInsideFrame());
    EXPECT_TRUE(loose->origin()->onlyInsideFrame());
    const NVector outside(600, 100, 0, 1);
    for (GrafonCallout* each : {loose.get(), fixed.get()}) {
        each->prepare(prepareInfo(chart->frame, GrafonUserInfo::userInfo(false, 1)));
        each->projectToPoint(each->origin(), outside);
    }
    EXPECT_FALSE(loose->visibleInternalNonatomic());
    ASSERT_TRUE(fixed->visibleInternalNonatomic());
    NSize size = fixed->contentSizeNonatomic();
    EXPECT_EQ(calloutRect(fixed->frameNonatomic()), calloutRect(NRect{NPoint{10, 256 - 10 - size.height}, size}));
    // From the label's corner to (600, 100) the line meets x = 512 first.
    EXPECT_FLOAT_EQ(fixed->lineTransformNonatomic().m[12], 512);
    double t = (512 - 10) / (600 - 10.0);
    EXPECT_NEAR(fixed->lineTransformNonatomic().m[13], (256 - 10 - size.height) + t * (100 - (256 - 10 - size.height)),
                1e-3);
}

TEST_F(Callouts, CalloutPointKeepsItsCalloutAlive)
{
    NSmartPtr<GrafonCallout> made = NNew<GrafonCallout>();
    made->setDistance(12);
    GrafonCallout* raw = made;
    NSmartPtr<GrafonCalloutPoint> point = GrafonCalloutPoint::calloutPoint(made, NVector(1, 2, 0, 1));
    made = nullptr;
    ASSERT_EQ(point->callout(), raw);
    EXPECT_EQ(raw->retainCount(), 1);
    EXPECT_EQ(point->callout()->distance(), 12);
}

} // namespace callouttests
