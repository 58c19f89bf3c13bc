// Value-axis marks: the values per time index and their interpolation on
// the render side, the frames that marks on one axis keep clear of each
// other, and the series marks' binding on both threads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GrafonColumnSeries.h"
#include "GrafonValueAxisMark.h"
#include "GrafonValueAxisSeriesMark.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace axismarktests {

NRect rectAt(double x, double y, double w, double h) { return NRect{{x, y}, {w, h}}; }

bool meetsAny(const NRect& rect, const std::vector<NRect>& frames)
{
    for (const NRect& frame : frames)
        if (NRectIntersectsNRect(rect, frame))
            return true;
    return false;
}

// Moves what the main thread posted to the render side.
void applyPosted(NGLRenderManager* manager)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

} // namespace axismarktests

using axismarktests::rectAt;

TEST(ValueAxisMark, ValuesInterpolateBetweenTimeIndicesAndCountAsZeroBeyond)
{
    NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
    mark->setValue(10, 0);
    mark->setValue(20, 1);
    struct Row {
        double timeIndex;
        double value;
    };
    const Row rows[] = {{0, 10}, {0.5, 15}, {1.0, 20}, {1.5, 10}, {2, 0}, {7.25, 0}, {0.25, 12.5}};
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(mark->valueAtTimeIndexNonatomic(row.timeIndex), row.value) << row.timeIndex;
    EXPECT_EQ(mark->value(1), 20);
    EXPECT_EQ(mark->value(2), 0);
}

TEST(ValueAxisMark, SetValueBeyondTheValuesFillsTheGapWithZeros)
{
    NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
    mark->setValue(5, 3);
    EXPECT_EQ(mark->values(), (std::vector<double>{0, 0, 0, 5}));
    ASSERT_NE(mark->renderValuesNonatomic(), nullptr);
    EXPECT_EQ(mark->renderValuesNonatomic()->count(), 4u);
    EXPECT_EQ(mark->valueNonatomic(3), 5);
    EXPECT_EQ(mark->valueNonatomic(0), 0);
    EXPECT_EQ(mark->valueNonatomic(4), 0);
}

TEST(ValueAxisMark, AnOverlappingFrameMovesBesideTheFirstOnItsOwnSide)
{
    struct Row {
        const char* what;
        bool alongY;
        NRect second;
        NRect expected;
    };
    // The first frame is 40 wide and 20 high at (100, 100).
    const Row rows[] = {
        {"X, ahead", false, rectAt(120, 105, 40, 20), rectAt(140, 105, 40, 20)},
        {"X, behind", false, rectAt(90, 95, 40, 20), rectAt(60, 95, 40, 20)},
        {"Y, ahead", true, rectAt(110, 110, 40, 20), rectAt(110, 120, 40, 20)},
        {"Y, behind", true, rectAt(95, 95, 40, 20), rectAt(95, 80, 40, 20)},
        {"clear of it", false, rectAt(300, 100, 40, 20), rectAt(300, 100, 40, 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<NRect> taken;
        const NRect first = GrafonValueAxisMark::nonOverlappingFrame(rectAt(100, 100, 40, 20), taken, row.alongY);
        EXPECT_EQ(first.origin.x, 100);
        const NRect placed = GrafonValueAxisMark::nonOverlappingFrame(row.second, taken, row.alongY);
        EXPECT_EQ(placed.origin.x, row.expected.origin.x);
        EXPECT_EQ(placed.origin.y, row.expected.origin.y);
        EXPECT_EQ(placed.size.width, row.expected.size.width);
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_FALSE(NRectIntersectsNRect(taken[0], taken[1]));
    }
}

TEST(ValueAxisMark, FramesBlockedOnBothSidesMergeAndEndEvenAFloatStepApart)
{
    // Three frames in a row along X with edges one float step apart: every
    // shifted try meets a neighbour, so the frames merge; the mark ends up
    // past the merged run, on the side of its own position.
    const float step = std::nextafter(50.0f, 100.0f) - 50.0f;
    std::vector<NRect> taken = {rectAt(0, 0, 50, 20), rectAt(50 + step, 0, 50, 20), rectAt(100 + 2 * step, 0, 50, 20)};
    const std::vector<NRect> before = taken;
    const NRect placed = GrafonValueAxisMark::nonOverlappingFrame(rectAt(60, 5, 50, 20), taken, false);
    EXPECT_FALSE(axismarktests::meetsAny(placed, before));
    EXPECT_GE(placed.origin.x, 150);
    EXPECT_EQ(taken.size(), 4u);
}

TEST(ValueAxisSeriesMark, BindingIsStoredWithoutAManagerAndReadBackThroughTheOpenTransaction)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    NSmartPtr<GrafonValueAxisSeriesMark> loose = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    EXPECT_EQ(loose->series(), nullptr);
    EXPECT_TRUE(loose->preventOverlapping());
    loose->setSeries(series);
    loose->setPreventOverlapping(false);
    EXPECT_EQ(loose->series(), series.get());
    EXPECT_FALSE(loose->preventOverlapping());
    EXPECT_EQ(loose->seriesNonatomic(), series.get());

    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    {
        NSmartPtr<GrafonValueAxisSeriesMark> mark = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
        mark->setRenderManager(manager);
        // The defaults answer through the render side's getter.
        EXPECT_EQ(mark->series(), nullptr);
        EXPECT_TRUE(mark->preventOverlapping());
        mark->setSeries(series);
        mark->setPreventOverlapping(false);
        // Seen at once on the main thread, on the render side only after
        // the commit.
        EXPECT_EQ(mark->series(), series.get());
        EXPECT_FALSE(mark->preventOverlapping());
        EXPECT_EQ(mark->seriesNonatomic(), nullptr);
        EXPECT_TRUE(mark->preventOverlappingNonatomic());
        axismarktests::applyPosted(manager);
        EXPECT_EQ(mark->seriesNonatomic(), series.get());
        EXPECT_FALSE(mark->preventOverlappingNonatomic());
        EXPECT_EQ(mark->getValueForProp(GrafonValueAxisSeriesMarkSeriesPropKey).get(), series.get());
        NSmartPtr<NNumber> prevent =
            NQueryClass<NNumber>(mark->getValueForProp(GrafonValueAxisSeriesMarkPreventOverlappingPropKey).get());
        ASSERT_TRUE(prevent);
        EXPECT_FALSE(prevent->boolValue());
        // Unbinding posts a null that reads back as none.
        mark->setSeries(nullptr);
        EXPECT_EQ(mark->series(), nullptr);
        axismarktests::applyPosted(manager);
        EXPECT_EQ(mark->seriesNonatomic(), nullptr);
        // The mark's own keys still reach the mark.
        mark->setValue(4, 1);
        axismarktests::applyPosted(manager);
        EXPECT_EQ(mark->valueNonatomic(1), 4);
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
