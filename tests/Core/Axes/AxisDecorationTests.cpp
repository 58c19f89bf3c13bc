// What a value axis measures for the chart's layout: the room its labels,
// ticks and caption take beside the axis, which ticks get labels, and
// where its caption goes. Text is measured by the widget tests' fixed
// metrics (each character 0.5 × the font size wide, a line 1.25 × high,
// clipped to the box it is measured in).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "NGLRenderManager.h"
#include "NGLSceneObject.h"
#include "NMutableArray.h"
#include "NWHelper.h"
#include "NWLabel.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

namespace axisdecorationtests {

NSmartPtr<NArray> categoryTexts(const std::vector<std::string>& texts)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const std::string& text : texts)
        array->addObject(NString::stringWithUTF8String(text.c_str()));
    return array;
}

// An axis of the kind with `count` category ticks, on a render manager
// that measures with the fixed metrics.
struct DecoratedAxis {
    explicit DecoratedAxis(GrafonValueAxisKind kind, const NVector& direction)
    {
        manager = NGLRenderManager::renderManager();
        axis = GrafonValueAxis::valueAxis(nullptr, kind);
        axis->setRenderManager(manager);
        axis->setDirection(direction);
        axis->setLabelsAngle(0);
        axis->m_caption->setRenderManager(manager);
    }
    ~DecoratedAxis()
    {
        // Pending entries hold the caption, which holds the manager.
        axis = nullptr;
        manager->cleanup();
    }
    DecoratedAxis(const DecoratedAxis&) = delete;
    DecoratedAxis& operator=(const DecoratedAxis&) = delete;
    void setTexts(const std::vector<std::string>& texts)
    {
        axis->m_ticks = categoryTexts(texts);
        axis->m_tickCount = int64_t(texts.size());
    }

    nwtest::FixedTextMetrics metrics;
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<GrafonValueAxis> axis;
};

} // namespace axisdecorationtests

using axisdecorationtests::DecoratedAxis;

TEST(AxisDecoration, XAxisMarginsHoldLabelsTicksAndHalfLabelsAtBorderEnds)
{
    // Ten labels clipped to 40 points (400 / 10) by one line of a 9.6-point
    // font: 40 x 12 each; ticks 10 points outside the line.
    DecoratedAxis x(0, NVector(1, 0, 0, 1));
    x.setTexts(std::vector<std::string>(10, "a long category label"));
    x.axis->m_labelsLineBreakMode = NLineBreakModeClip;
    x.axis->setFont(NFont::systemFontOfSize(9.6f));
    x.axis->m_minTickSpacing = 0;
    for (GrafonAxisTick* tick : {x.axis->m_majorTicks.get(), x.axis->m_minorTicks.get(), x.axis->m_tinyTicks.get()})
        tick->m_type = 1;

    NSize label = x.axis->calcMaxLabelSize(400);
    EXPECT_DOUBLE_EQ(label.width, 40);
    EXPECT_NEAR(label.height, 12, 1e-5);

    struct Case {
        bool hasOffset;
        NGLMargin expected;
    };
    for (const Case& c : {Case{true, {0, 0, 27, 0}}, Case{false, {20, 20, 27, 0}}}) {
        SCOPED_TRACE(c.hasOffset);
        x.axis->m_hasOffset = c.hasOffset;
        NGLMargin margin = x.axis->marginForSubscriptions(400);
        EXPECT_NEAR(margin.left, c.expected.left, 1e-5);
        EXPECT_NEAR(margin.right, c.expected.right, 1e-5);
        EXPECT_NEAR(margin.bottom, c.expected.bottom, 1e-5);
        EXPECT_NEAR(margin.top, c.expected.top, 1e-5);
        EXPECT_DOUBLE_EQ(x.axis->m_subscriptionsLength, c.expected.bottom + c.expected.top);
    }

    // A hidden axis takes no room at all.
    x.axis->setVisible(false);
    NGLMargin hidden = x.axis->marginForSubscriptions(400);
    EXPECT_EQ(hidden.left + hidden.right + hidden.bottom + hidden.top, 0);
}

TEST(AxisDecoration, RotatedLabelsAndTheCaptionWidenTheMarginOfAYAxis)
{
    DecoratedAxis y(2, NVector(0, 1, 0, 1));
    y.setTexts({"abcd", "abcd", "abcd"});
    y.axis->setFont(NFont::systemFontOfSize(16)); // 4 letters: 32 x 20
    y.axis->m_minTickSpacing = 0;
    y.axis->m_hasOffset = true;
    y.axis->m_majorTicks->m_type = 0; // inner ticks take no room outside
    y.axis->m_minorTicks->setVisible(false);
    y.axis->m_tinyTicks->setVisible(false);

    NGLMargin flat = y.axis->marginForSubscriptions(300);
    EXPECT_DOUBLE_EQ(flat.left, 32 + 5);
    EXPECT_DOUBLE_EQ(flat.bottom, 0);

    // Turned by 90 degrees the 20-point height lies across the axis.
    y.axis->setLabelsAngle(float(M_PI / 2));
    NGLMargin turned = y.axis->marginForSubscriptions(300);
    EXPECT_NEAR(turned.left, 20 + 5, 1e-4);

    // The caption adds its height (one 16-point line, label padding included)
    // outside the labels.
    y.axis->m_caption->setText(testsupport::str("Caption"));
    y.axis->m_caption->setFont(NFont::systemFontOfSize(16));
    NSize caption = y.axis->m_caption->contentSize();
    NGLMargin captioned = y.axis->marginForSubscriptions(300);
    EXPECT_NEAR(captioned.left, turned.left + caption.height, 1e-4);
    EXPECT_DOUBLE_EQ(y.axis->m_captionSpace, std::round(caption.height));
}

TEST(AxisDecoration, LabelsGoToEveryStepThTickFromHalfAStep)
{
    // 200 points at a spacing of 50 hold 4 labels: 10 ticks are labelled
    // every 3rd, from tick 1 (1, 4, 7). Tick 0 is the widest text and is not
    // measured; tick 4 is the widest measured one.
    DecoratedAxis x(0, NVector(1, 0, 0, 1));
    x.setTexts({"0000000000", "1", "2", "3", "4444", "5", "6", "7", "8", "9"});
    x.axis->setFont(NFont::systemFontOfSize(16));
    x.axis->m_minTickSpacing = 50;
    long long step = 0;
    NWHelper::clampTickCount(4, 10, step, true);
    EXPECT_EQ(x.axis->labelStep(200), step);
    EXPECT_EQ(x.axis->labelStep(200), 3);
    NSize largest = x.axis->calcMaxLabelSize(200);
    EXPECT_DOUBLE_EQ(largest.width, 4 * 8);

    // A spacing below one point labels every tick, each in a box of
    // 200 / 10 points: the widest text now wraps two 8-point letters a line.
    x.axis->m_minTickSpacing = 0.5f;
    EXPECT_EQ(x.axis->labelStep(200), 1);
    EXPECT_DOUBLE_EQ(x.axis->calcMaxLabelSize(200).width, 16);
}

TEST(AxisDecoration, LabelsStackedAlongTheAxisKeepALineOfTheirFontApart)
{
    // At a spacing of 20 on a Y axis each label's box along the axis is
    // length / (labels) points, so a font whose line (1.25 × its size) is
    // taller than the spacing thins the labels to as many lines as the axis
    // holds, and each keeps its whole line, also where rounding the label
    // count up leaves less than a line to each (7 ticks on 70 points: every
    // 3rd labelled, 3 labels). A line within the spacing, and an X axis
    // whose boxes are widths, keep the spacing's step.
    struct Case {
        GrafonValueAxisKind kind;
        NVector direction;
        float fontSize;
        int64_t ticks;
        double length;
        long long fitting; // labels the axis holds
        double height;     // of the tallest measured label
    };
    const Case cases[] = {
        {2, NVector(0, 1, 0, 1), 32, 10, 200, 5, 40},  {2, NVector(0, 1, 0, 1), 16, 10, 200, 10, 20},
        {3, NVector(0, 1, 0, 1), 24, 10, 200, 6, 30},  {2, NVector(0, 1, 0, 1), 24, 7, 70, 2, 30},
        {0, NVector(1, 0, 0, 1), 32, 10, 200, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", " << c.fontSize << " pt, " << c.ticks
                                        << " ticks on " << c.length);
        DecoratedAxis axis(c.kind, c.direction);
        std::vector<std::string> texts;
        for (int64_t i = 0; i < c.ticks; ++i)
            texts.push_back(std::to_string(i));
        axis.setTexts(texts);
        axis.axis->setFont(NFont::systemFontOfSize(c.fontSize));
        axis.axis->m_minTickSpacing = 20;
        long long step = 0;
        NWHelper::clampTickCount(c.fitting, c.ticks, step, true);
        EXPECT_EQ(axis.axis->labelStep(c.length), step);
        EXPECT_DOUBLE_EQ(axis.axis->calcMaxLabelSize(c.length).height, c.height);
    }
}

TEST(AxisDecoration, LabelBoxesFollowTheAxisKind)
{
    struct Case {
        GrafonValueAxisKind kind;
        float maxLength;
        NSize expected;
    };
    const Case cases[] = {
        {0, 0, {34, 9999}},   {1, 0, {34, 9999}},   {2, 0, {300, 34}},   {5, 0, {300, 34}},
        {6, 0, {9999, 9999}}, {7, 0, {9999, 9999}}, {2, 80, {80, 9999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, c.kind);
        NSize box = axis->calcMaxLabelSizeAllowed(100, 3, c.maxLength);
        EXPECT_DOUBLE_EQ(box.width, c.expected.width);
        EXPECT_DOUBLE_EQ(box.height, c.expected.height);
    }
}

TEST(AxisDecoration, CaptionsTurnWithTheirAxis)
{
    nwtest::FixedTextMetrics metrics;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    struct Case {
        GrafonValueAxisKind kind;
        NVector direction;
        bool reversed;
        float angle;
    };
    const Case cases[] = {
        {0, NVector(1, 0, 0, 1), false, 0},
        {0, NVector(1, 0, 0, 1), true, float(M_PI)},
        {2, NVector(0, 1, 0, 1), false, float(-M_PI / 2)},
        {2, NVector(0, 1, 0, 1), true, float(M_PI / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " reversed " << c.reversed);
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, c.kind);
        axis->setDirection(c.direction);
        axis->m_caption->setRenderManager(manager);
        axis->m_isCaptionReversed = c.reversed;
        axis->m_caption->setText(testsupport::str("Caption"));
        axis->m_caption->setFont(NFont::systemFontOfSize(16));
        axis->alignCaptionInRect(NRect{{10, 20}, {300, 40}});
        EXPECT_EQ(axis->m_caption->transform(), NTransform::makeRotationZ(c.angle));
        NRect frame = axis->m_caption->frame();
        NSize content = axis->m_caption->contentSize();
        EXPECT_DOUBLE_EQ(frame.size.width, std::trunc(content.width));
        EXPECT_DOUBLE_EQ(frame.size.height, std::trunc(content.height));
    }
    manager->cleanup();
}

TEST(AxisDecoration, TickTapsReachTheAxisListenersWithTextAndValue)
{
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 0);
    std::vector<std::pair<std::string, double>> taps;
    axis->tickTappedCallback.connect(&taps,
                                     std::function<void(NSmartPtr<GrafonValueAxis>, NSmartPtr<NString>, double)>(
                                         [&](NSmartPtr<GrafonValueAxis> from, NSmartPtr<NString> text, double v) {
                                             EXPECT_EQ(from.get(), axis.get());
                                             taps.emplace_back(text->UTF8String(), v);
                                         }));
    axis->labelTapped(testsupport::str("12.50"), 12.5);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].first, "12.50");
    EXPECT_EQ(taps[0].second, 12.5);
}

namespace axisdecorationtests {

struct BuiltMark {
    bool isTick;
    int64_t divisor;
    int32_t filter;
    bool operator==(const BuiltMark& other) const
    {
        return isTick == other.isTick && divisor == other.divisor && filter == other.filter;
    }
};

std::ostream& operator<<(std::ostream& out, const BuiltMark& mark)
{
    return out << (mark.isTick ? "tick " : "line ") << mark.divisor << "/" << mark.filter;
}

} // namespace axisdecorationtests

TEST(AxisDecoration, RowsBuildTheMarkClassesWithTheirDivisorsAndDiscarders)
{
    using axisdecorationtests::BuiltMark;
    struct Case {
        int64_t tiny;
        bool minorShown;
        std::vector<BuiltMark> expected;
    };
    const Case cases[] = {
        // n = 4 with minor marks: the tiny ones also leave the minor places.
        {4, true, {{false, 1, 0}, {false, 2, 1}, {false, 4, 2}, {true, 1, 0}, {true, 2, 1}, {true, 4, 2}}},
        // An odd count has no minor places to leave.
        {3, true, {{false, 1, 0}, {false, 2, 1}, {false, 3, 1}, {true, 1, 0}, {true, 2, 1}, {true, 3, 1}}},
        // Without minor marks only the major places are left out.
        {4, false, {{false, 1, 0}, {false, 4, 1}, {true, 1, 0}, {true, 4, 1}}},
        {0, true, {{false, 1, 0}, {false, 2, 1}, {true, 1, 0}, {true, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tiny " << c.tiny << " minor " << c.minorShown);
        drawertest::DrawerHarness h;
        GrafonValueAxis* x = h.axis(0);
        x->setDirection(NVector(1, 0, 0, 1));
        x->m_tinyTickIntervalsPerInterval = c.tiny;
        x->m_minorTicks->setVisible(c.minorShown);
        NSmartPtr<GrafonAxisGrid> grid = GrafonAxisGrid::axisGrid(x, h.axis(2), nullptr, NVector(0, 0, 0, 1));
        grid->minorGridLines()->setVisible(c.minorShown);
        grid->tinyGridLines()->setVisible(true);
        NSmartPtr<NGLSceneObject> ticks = h.manager->createGLObject<NGLSceneObject>();
        NSmartPtr<NGLSceneObject> stripes = h.manager->createGLObject<NGLSceneObject>();
        x->m_stuffScene = ticks;
        x->addAxisStuff(grid, NVector(0, -1, 0, 1), NVector(0, 0, 0, 1), NVector(0, 0, 0, 1), true, false, 5, 10, false,
                        0.01f, false, stripes, true);

        // The grid lines stay in the axis' scene, clipped with the plot; the
        // 2D ticks reach out of it from the chart's 2D scene.
        std::vector<BuiltMark> built;
        NSmartPtr<NMutableArray> children = NMutableArray::mutableArray();
        children->addObjectsFromArray(ticks->subObjects());
        for (uint64_t i = 0; i < children->count(); ++i)
            EXPECT_FALSE(NQueryClass<GrafonValueAxisTickDisplayer>(children->objectAtIndexNR(i)));
        children->addObjectsFromArray(h.chart->flatTree()->subObjects());
        for (uint64_t i = 0; i < children->count(); ++i) {
            auto* grid = NQueryClass<GrafonValueAxisGridDisplayer>(children->objectAtIndexNR(i));
            if (!grid)
                continue;
            ASSERT_TRUE(grid->m_stepper);
            bool isTick = NQueryClass<GrafonValueAxisTickDisplayer>(grid) != nullptr;
            built.push_back(BuiltMark{isTick, grid->m_divisor, grid->m_filter});
        }
        EXPECT_EQ(built, c.expected);
        // The row's stepper went to the stripe scene, and every mark follows it.
        NSmartPtr<NArray> stripeChildren = stripes->subObjects();
        ASSERT_EQ(stripeChildren->count(), 1u);
        auto* stepper = NQueryClass<GrafonValueAxisInterlacedDisplayer>(stripeChildren->objectAtIndexNR(0));
        ASSERT_TRUE(stepper);
        EXPECT_EQ(stepper->m_directionIndex, 0);
        EXPECT_FLOAT_EQ(stepper->m_step.x, 10);
        for (uint64_t i = 0; i < children->count(); ++i)
            EXPECT_EQ(NQueryClass<GrafonValueAxisGridDisplayer>(children->objectAtIndexNR(i))->m_stepper.get(),
                      stepper);
    }
}

// In 2D the cartesian border is centred on the plot's edges: the X and Y
// axes' ticks move outward by half its thickness (down and left), the
// secondary axes' ticks stay, and in 3D none moves.
TEST(AxisDecoration, PrimaryTicksMoveOutwardByHalfTheBorderIn2D)
{
    struct Case {
        int kind;
        NVector direction;
        NVector outward;
        bool in3D;
        float shift;
    };
    const Case cases[] = {
        {0, NVector(1, 0, 0, 1), NVector(0, -1, 0, 1), false, -3},
        {1, NVector(1, 0, 0, 1), NVector(0, 1, 0, 1), false, 0},
        {2, NVector(0, 1, 0, 1), NVector(-1, 0, 0, 1), false, -3},
        {3, NVector(0, 1, 0, 1), NVector(1, 0, 0, 1), false, 0},
        {0, NVector(1, 0, 0, 1), NVector(0, -1, 0, 1), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.in3D ? " 3D" : " 2D"));
        drawertest::DrawerHarness h;
        h.chart->setDrawIn3D(c.in3D);
        h.chart->cartesianSystem()->m_borderThickness = 6;
        GrafonValueAxis* axis = h.axis(GrafonValueAxisKind(c.kind));
        axis->setDirection(c.direction);
        NSmartPtr<GrafonValueAxisTickDisplayer> ticks =
            axis->createAxisTick(c.outward, NVector(0, 0, 0, 1), false, axis->m_majorTicks, 1, 0, 0.01f);
        ASSERT_TRUE(ticks);
        EXPECT_FLOAT_EQ(ticks->m_pixelOffset, c.shift);
    }
}

TEST(AxisDecoration, AnAxisWithoutTicksFontOrColourBuildsNothing)
{
    drawertest::DrawerHarness h;
    GrafonValueAxis* x = h.axis(0);
    x->setDirection(NVector(1, 0, 0, 1));
    NSmartPtr<NGLSceneObject> scene = h.manager->createGLObject<NGLSceneObject>();
    NSmartPtr<GrafonAxisGrid> grid = GrafonAxisGrid::axisGrid(x, h.axis(2), nullptr, NVector(0, 0, 0, 1));
    const NVector origin(0, 0, 0, 1);
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"no ticks", [&] { x->m_tickCount = 0; }},
        {"no font", [&] { x->setFont(nullptr); }},
        {"no text colour", [&] { x->setTextColor(nullptr); }},
        {"hidden", [&] { x->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x->m_tickCount = 11;
        x->setFont(NFont::systemFontOfSize(16));
        x->setTextColor(NColor::blackColor());
        x->setVisible(true);
        x->m_stuffScene = scene;
        c.spoil();
        x->addAxisLabels(origin, origin, origin, false, NVector(0, -1, 0, 1), grid, nullptr, false, scene, scene,
                         scene);
        EXPECT_EQ(x->m_stuffScene, nullptr);
        EXPECT_EQ(scene->subObjects()->count(), 0u);
    }
}
