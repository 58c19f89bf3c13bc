// The value axis' render-side displayers: how the stepper refines and
// thins the axis step at a zoom, which indices the grid and tick filters
// keep, where 2D and 3D positions and stripes fall, and that no axis, at
// any zoom, makes a frame loop without end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "NColor.h"
#include "NGLInterpolatableValues.h"
#include "NMutableArray.h"
#include "NWHelper.h"

namespace axisdisplayertests {

// An X axis of length 1 from min to max by step, with its stepper; 2D
// positions run over -1 .. 1 (the stepper's transform doubles the axis
// and moves its start to -1).
struct SteppedAxis {
    SteppedAxis(double min, double max, double step, bool hasOffset, bool logarithmic = false)
    {
        axis = GrafonValueAxis::valueAxis(nullptr, 0);
        axis->setDirection(NVector(1, 0, 0, 1));
        axis->m_min = min;
        axis->m_max = max;
        axis->m_step = step;
        axis->m_hasOffset = hasOffset;
        axis->m_isLogarithmic = logarithmic;
        axis->m_length = 1;
        axis->updateTickCount();
        axis->updateAtomicCache();
        stepper = NNew<GrafonValueAxisInterlacedDisplayer>();
        stepper->m_axis = axis;
        stepper->m_tickCount = axis->m_tickCount;
        stepper->setStepNonatomic(NVector(float(axis->resolveStep()), 0, 0, 0));
        setTransform(NTransform::makeScaleTranslate(2, 1, 1, -1, 0, 0));
    }
    void setTransform(const NTransform& transform)
    {
        stepper->setValueForProp(NGLTransformValue::transformValue(transform), NGLSceneObjectTransformPropKey);
    }
    std::vector<float> positions(int64_t divisor = 0) const
    {
        std::vector<float> result;
        for (const auto& p : stepper->positions2D(divisor))
            result.push_back(p.position.x);
        return result;
    }

    NSmartPtr<GrafonValueAxis> axis;
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stepper;
};

NSmartPtr<NArray> twoColors()
{
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    colors->addObject(NColor::colorWithRGBA(255, 0, 0, 255));
    colors->addObject(NColor::colorWithRGBA(0, 0, 255, 255));
    return colors;
}

} // namespace axisdisplayertests

using axisdisplayertests::SteppedAxis;

TEST(AxisDisplayer, SteppersRefineTheStepOnlyWhenZoomedIn)
{
    struct Case {
        double step, zoom, range;
        bool logarithmic;
        double expected;
    };
    const Case cases[] = {
        {10, 1, 37, false, 10},     // zoom 1 leaves the step
        {10, 0.5, 37, false, 10},   // and so does zooming out
        {10, 1.01, 37, false, 5},   // |5 - 7.4| beats 2, 10 and 20
        {10, 2, 100, false, 20},    // r / 5 = 20 is a candidate itself
        {10, 3, 0.37, false, 0.05}, // e = 0.1: 0.05 lies nearest 0.074
        {1, 2, 9.5, true, 1},       // fewer than ten decades
        {1, 2, 12, true, 2},        // 12 / floor(12 / 2)
        {1, 2, 21, true, 3},        // 21 = 7 x 3: 21 / floor(21 / 3)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " range " << c.range);
        EXPECT_NEAR(GrafonValueAxisInterlacedDisplayer::goodLookingStepForRange(c.step, c.zoom, c.range, c.logarithmic),
                    c.expected, 1e-12);
    }

    // From the axis' snapshot: 0 .. 37 by 10, zoomed 1.01 in 2D, is
    // subdivided into halves.
    SteppedAxis a(0, 37, 10, false);
    a.axis->m_max = 37;
    a.axis->updateAtomicCache();
    a.stepper->updateSubdivision(1.01);
    EXPECT_EQ(a.stepper->m_subdivision, 2);
    EXPECT_FLOAT_EQ(a.stepper->m_stepFraction, 0.5f);
    a.stepper->updateSubdivision(1);
    EXPECT_EQ(a.stepper->m_subdivision, 1);
    EXPECT_FLOAT_EQ(a.stepper->m_stepFraction, 1);
}

TEST(AxisDisplayer, StridesKeepDrawnTicksTheMinimalSpacingApart)
{
    SteppedAxis a(0, 1000, 1, false);
    a.stepper->m_axisPixelLength = 500;
    // Below one pixel of spacing every sub-step is drawn.
    a.stepper->m_minSpacing = 0.5f;
    a.stepper->updateSubdivision(1);
    EXPECT_EQ(a.stepper->m_stride, 1);
    // 500 pixels at 50 hold 10 of the ticks; only odd strides where the
    // step is not refined.
    a.stepper->m_tickCount = 1001;
    a.stepper->m_minSpacing = 50;
    a.stepper->updateSubdivision(1);
    EXPECT_EQ(a.stepper->m_stride, 96); // 1001 / 96 = 10.4 rounds to 10
    a.stepper->m_refinesStep = false;
    a.stepper->updateSubdivision(1);
    EXPECT_EQ(a.stepper->m_stride, 97);
}

TEST(AxisDisplayer, StridesAreTheWidgetHelpersThinning)
{
    for (bool odd : {false, true})
        for (int64_t limit : {1, 2, 3, 7, 10, 40})
            for (int64_t count = 1; count <= 400; count += 3) {
                long long step = 0;
                NWHelper::clampTickCount(limit, count, step, odd);
                ASSERT_EQ(GrafonValueAxisInterlacedDisplayer::strideForCount(limit, count, odd), step)
                    << "limit " << limit << " count " << count << " odd " << odd;
            }
    EXPECT_EQ(GrafonValueAxisInterlacedDisplayer::strideForCount(0, 5, false), -1);
    EXPECT_EQ(GrafonValueAxisInterlacedDisplayer::strideForCount(5, 0, false), -1);
    // Huge counts are answered at once: the first stride above 1e15 / 10.5.
    int64_t huge = GrafonValueAxisInterlacedDisplayer::strideForCount(10, int64_t(1e15), false);
    EXPECT_LE(std::llround(1e15 / double(huge)), 10);
    EXPECT_GT(std::llround(1e15 / double(huge - 1)), 10);
}

// In 3D a label and its neighbour a stride of steps along the axis keep
// clear of each other: the stride is the first whose step leaves the
// parallelogram of the label's width and height edges.
TEST(AxisDisplayer, StridesIn3DTakeEachLabelOffItsNeighbour)
{
    struct Case {
        NVector step, width, height;
        int64_t stride;
    } cases[] = {
        // Text along the axis, 2.5 steps long: every third label.
        {{1, 0, 0, 0}, {2.5f, 0, 0, 0}, {0, 0, 1, 0}, 3},
        // Text exactly three steps long touches its neighbour: every third.
        {{1, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 1, 0}, 3},
        // Text across the axis: its height, 0.4 steps, decides.
        {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, -0.4f, 0}, 1},
        {{0, 0, 0.1f, 0}, {1, 0, 0, 0}, {0, 0, -0.45f, 0}, 5},
        // Text slanted across the axis: a step along x is half a width
        // and no height, so two steps.
        {{1, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 1, 0}, 2},
        // No footprint: no thinning.
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
        // Edges along one line: the longer one counts.
        {{1, 0, 0, 0}, {4, 0, 0, 0}, {1, 0, 0, 0}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrafonValueAxisInterlacedDisplayer::strideClearOfLabels(c.step, c.width, c.height), c.stride)
            << "step (" << c.step.x << ", " << c.step.z << "), width (" << c.width.x << ", " << c.width.z
            << "), height (" << c.height.x << ", " << c.height.z << ")";
}

TEST(AxisDisplayer, AStepWithoutPositiveDirectionHidesTheStepper)
{
    SteppedAxis a(0, 10, 1, false);
    a.stepper->m_colors = axisdisplayertests::twoColors();
    EXPECT_EQ(a.stepper->m_directionIndex, 0);
    EXPECT_FALSE(a.stepper->stripes().empty());

    a.stepper->setStepNonatomic(NVector(-1, 0, 0, 0));
    EXPECT_EQ(a.stepper->m_directionIndex, 4);
    EXPECT_FALSE(a.stepper->shouldBeDisplayedNonatomic());
    EXPECT_FALSE(a.stepper->isSteppingNonatomic());
    EXPECT_TRUE(a.stepper->stripes().empty());
    EXPECT_TRUE(a.stepper->positions2D(0).empty());
}

TEST(AxisDisplayer, FiltersLeaveOutTheCoarserMarksPlaces)
{
    struct Case {
        int64_t divisor;
        int32_t filter;
        bool logarithmic;
        std::vector<int64_t> drawn; // of -2 .. 9
    };
    const Case cases[] = {
        {1, 0, false, {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, 1, false, {-1, 1, 3, 5, 7, 9}},           // minor lines
        {4, 2, false, {-1, 1, 3, 5, 7, 9}},           // tiny, minor shown
        {4, 1, false, {-2, -1, 1, 2, 3, 5, 6, 7, 9}}, // tiny, minor hidden
        {3, 2, false, {-2, -1, 1, 2, 4, 5, 7, 8}},    // odd tiny count
        {1, 0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // no negatives on log
        {2, 1, true, {1, 3, 5, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << " filter " << c.filter << " log "
                                        << c.logarithmic);
        SteppedAxis a(0, 3, 1, false, c.logarithmic);
        NSmartPtr<GrafonValueAxisGridDisplayer> grid = NNew<GrafonValueAxisGridDisplayer>();
        grid->m_stepper = a.stepper;
        grid->m_divisor = c.divisor;
        grid->m_filter = c.filter;
        std::vector<int64_t> drawn;
        for (int64_t i = -2; i <= 9; ++i)
            if (grid->shouldDraw(i))
                drawn.push_back(i);
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST(AxisDisplayer, CellCentredAxesShiftPositionsByHalfAStride)
{
    // Ten cells over -1 .. 1: ticks 0.2 apart, centred ones 0.1 further.
    for (int64_t stride : {1, 2}) {
        SCOPED_TRACE(stride);
        SteppedAxis edges(0, 100, 10, false);
        SteppedAxis cells(0, 90, 10, true);
        edges.stepper->m_stride = stride;
        cells.stepper->m_stride = stride;
        std::vector<float> atEdges = edges.positions();
        std::vector<float> atCells = cells.positions();
        ASSERT_GE(atEdges.size(), 10u / size_t(stride));
        EXPECT_NEAR(atEdges[0], -1, 1e-6);
        EXPECT_NEAR(atEdges[1] - atEdges[0], 0.2 * double(stride), 1e-6);
        ASSERT_GE(atCells.size(), 2u);
        EXPECT_NEAR(atCells[0], -1 + 0.1 * double(stride), 1e-6);
        EXPECT_NEAR(atCells[1] - atCells[0], 0.2 * double(stride), 1e-6);
        EXPECT_LE(atCells.back(), 1.0f);
    }
}

TEST(AxisDisplayer, StripesCoverTheTicksAndAlternateTheirColours)
{
    struct Case {
        bool hasOffset;
        int64_t stride;
        size_t stripes; // covering tickCount (+ 1 - stride with offset) steps
    };
    for (const Case& c : {Case{true, 3, 3}, Case{false, 3, 4}, Case{true, 1, 10}, Case{false, 2, 5}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.hasOffset << " stride " << c.stride);
        SteppedAxis a(0, 90, 10, c.hasOffset);
        a.stepper->m_tickCount = 10;
        a.stepper->m_is3D = true;
        a.stepper->m_stride = c.stride;
        a.stepper->m_colors = axisdisplayertests::twoColors();
        std::vector<GrafonValueAxisInterlacedDisplayer::Stripe> stripes = a.stepper->stripes();
        ASSERT_EQ(stripes.size(), c.stripes);
        for (size_t k = 0; k < stripes.size(); ++k) {
            EXPECT_EQ(stripes[k].color, k % 2);
            EXPECT_NEAR(stripes[k].position.x, a.axis->resolveStep() * double(c.stride) * double(k), 1e-6);
        }
    }
}

TEST(AxisDisplayer, LogarithmicSubDivisionsFallAtEvenlySpacedValues)
{
    // Decades 0 .. 3 over -1 .. 1; minor marks of divisor 10 lie where
    // log10(1 + 9 j / 10) puts them within the first decade.
    SteppedAxis a(0, 3, 1, false, true);
    std::vector<GrafonValueAxisInterlacedDisplayer::Position> minor = a.stepper->positions2D(10);
    ASSERT_GE(minor.size(), 10u);
    float decade = 2.0f / 3.0f;
    for (const auto& p : minor) {
        if (p.index < 0 || p.index >= 10)
            continue;
        double expected = -1 + decade * std::log10(1 + 9.0 * double(p.index) / 10.0);
        EXPECT_NEAR(p.position.x, expected, 1e-5) << p.index;
    }
    EXPECT_DOUBLE_EQ(a.stepper->getChartValue(2), 100);
}

TEST(AxisDisplayer, FrameLoopsEndWithoutStepLengthOrSnapshot)
{
    // An axis scaled to nothing along its direction.
    SteppedAxis flat(0, 100, 10, false);
    flat.setTransform(NTransform::makeScaleTranslate(0, 1, 1, -1, 0, 0));
    flat.stepper->m_colors = axisdisplayertests::twoColors();
    EXPECT_TRUE(flat.stepper->positions2D(0).empty());
    EXPECT_TRUE(flat.stepper->stripes().empty());

    // No snapshot and no step: nothing in 3D either.
    NSmartPtr<GrafonValueAxis> bare = GrafonValueAxis::valueAxis(nullptr, 0);
    bare->setDirection(NVector(1, 0, 0, 1));
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stepper = NNew<GrafonValueAxisInterlacedDisplayer>();
    stepper->m_axis = bare;
    stepper->m_is3D = true;
    stepper->setStepNonatomic(NVector(1e-12f, 0, 0, 0));
    EXPECT_TRUE(stepper->positions3D(0, true).empty());
    EXPECT_TRUE(stepper->positions2D(0).empty());
    EXPECT_DOUBLE_EQ(stepper->getChartValue(5), 0);

    // A step far below a pixel (a zoom beyond any use): one frame draws at
    // most the cap, however many positions the axis holds.
    SteppedAxis fine(0, 1e8, 1, false);
    fine.stepper->m_colors = axisdisplayertests::twoColors();
    EXPECT_EQ(int64_t(fine.positions().size()), GrafonValueAxisStuffDisplayer::kMaxDrawsPerFrame);
    EXPECT_LE(int64_t(fine.stepper->stripes().size()), GrafonValueAxisStuffDisplayer::kMaxDrawsPerFrame);
    fine.stepper->m_is3D = true;
    fine.stepper->m_tickCount = fine.axis->m_tickCount;
    // (the index before the axis start is passed over within the cap)
    EXPECT_GE(int64_t(fine.stepper->positions3D(0, true).size()), GrafonValueAxisStuffDisplayer::kMaxDrawsPerFrame - 2);
    EXPECT_LE(int64_t(fine.stepper->positions3D(0, true).size()), GrafonValueAxisStuffDisplayer::kMaxDrawsPerFrame);
    EXPECT_LE(int64_t(fine.stepper->stripes().size()), GrafonValueAxisStuffDisplayer::kMaxDrawsPerFrame);
}
