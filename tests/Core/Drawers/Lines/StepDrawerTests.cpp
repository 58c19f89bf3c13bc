// The step drawer's strips, read back from the border models it posts:
// corners, path lengths, the z shift of stacked series, gaps, and which
// settings it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GrafonCartesianSystem.h"
#include "GrafonSeriesSettings.h"
#include "LineDrawerSupport.h"
#include "NArray.h"
#include "NColor.h"

namespace stepdrawertests {

using drawertest::DrawerHarness;
using linetest::LinePoint;
using linetest::Vertex;

// One expected strip vertex. The length is the path walked from the strip's start, so vertical and
// depth runs count as well as horizontal ones: after 2 across and 3 down it is 5.
struct Expected {
    float x, y, z, length;
};

// Compares a strip vertex by vertex, in order. The failed size check leaves only this helper, not
// the test that called it.
void expectStrip(const std::vector<Vertex>& got, const std::vector<Expected>& expected)
{
    // The loop below indexes both lists with one counter, so unequal sizes have to stop here.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t v = 0; v < got.size(); ++v) {
        const std::string what = "vertex " + std::to_string(v);
        drawertest::expectVector(got[v].newPosition(), expected[v].x, expected[v].y, expected[v].z, what.c_str());
        EXPECT_NEAR(got[v].newLength(), expected[v].length, 1e-5) << what;
    }
}

TEST(StepDrawerGeometry, ChangesOfValueBecomeRightAngledStepsAtTheNewPoint)
{
    struct Case {
        const char* name;
        bool in3D;
        std::vector<LinePoint> points;
        std::vector<Expected> strip;
    };
    // In "fall and rise" the strip keeps the old height up to the new x, (2, 4) at length 2, then
    // drops 3 to (2, 1) at length 5. An equal y adds no corner, so two points stay two vertices.
    // In 3D the order is x, then y, then z: runs of 1, 2 and 2 give the lengths 1, 3 and 5.
    const std::vector<Case> cases = {
        {"rise", false, {{true, 0, 1}, {true, 1, 3}}, {{0, 1, 0, 0}, {1, 1, 0, 1}, {1, 3, 0, 3}}},
        {"fall and rise",
         false,
         {{true, 0, 4}, {true, 2, 1}, {true, 3, 2}},
         {{0, 4, 0, 0}, {2, 4, 0, 2}, {2, 1, 0, 5}, {3, 1, 0, 6}, {3, 2, 0, 7}}},
        {"equal y", false, {{true, 0, 2}, {true, 1, 2}}, {{0, 2, 0, 0}, {1, 2, 0, 1}}},
        {"3D, equal y, other z", true, {{true, 0, 1, 0}, {true, 1, 1, 2}}, {{0, 1, 0, 0}, {1, 1, 0, 1}, {1, 1, 2, 3}}},
        {"3D, both change",
         true,
         {{true, 0, 1, 0}, {true, 1, 3, 2}},
         {{0, 1, 0, 0}, {1, 1, 0, 1}, {1, 3, 0, 3}, {1, 3, 2, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerHarness h;
        h.chart->setDrawIn3D(c.in3D);
        NSmartPtr<GrafonStepSeries> series = linetest::addLine<GrafonStepSeries>(h, {});
        linetest::setLinePoints(series, c.points);
        NSmartPtr<linetest::CountingStepDrawer> drawer = h.drawerFor<linetest::CountingStepDrawer>(series);
        h.update();
        h.frame();
        expectStrip(linetest::modelVertices(drawer, 0), c.strip);
    }
}

TEST(StepDrawerGeometry, CornersTakeThePointsColoursAndAGapIsBridgedInTheNoDataColourWithAStep)
{
    DrawerHarness h;
    NSmartPtr<GrafonStepSeries> series = linetest::addLine<GrafonStepSeries>(h, {});
    // The last number of a point is its red component, and {false} is the gap. Distinct reds show
    // which point a corner takes its colour from.
    linetest::setLinePoints(series, {{true, 0, 1, 0, 10}, {true, 1, 2, 0, 20}, {false}, {true, 3, 4, 0, 40}});
    series->setNoDataColor(NColor::colorWithRGBA(0, 0, 255, 255));
    NSmartPtr<linetest::CountingStepDrawer> drawer = h.drawerFor<linetest::CountingStepDrawer>(series);
    h.update();
    h.frame();
    const std::vector<Vertex> got = linetest::modelVertices(drawer, 0);
    // 0; the corner and 1 in point 1's colour; 1 again, the corner at the
    // point after the gap and that point in the no-data colour.
    expectStrip(got, {{0, 1, 0, 0}, {1, 1, 0, 1}, {1, 2, 0, 2}, {1, 2, 0, 2}, {3, 2, 0, 4}, {3, 4, 0, 6}});
    // The corner (1, 1) has point 0's height but point 1's red of 20, so the whole step into a
    // point carries that point's colour. Point 1 then appears a second time at the same length 2,
    // which lets the colour change there without blending along a segment.
    const float red[] = {10 / 255.0f, 20 / 255.0f, 20 / 255.0f};
    for (size_t v = 0; v < 3; ++v)
        linetest::expectColor(got[v].newColor(), red[v], 0, 0, 1, "drawn");
    for (size_t v = 3; v < got.size(); ++v)
        linetest::expectColor(got[v].newColor(), 0, 0, 1, 1, "gap");
}

TEST(StepDrawerStacking, StackedSeriesArePushedApartAlongZAndAbsoluteOnesAreNot)
{
    // Types 1 and 2 have to give the same shifts, while type 0 leaves each strip at z = 0.
    for (int32_t axesType : {1, 2, 0}) {
        SCOPED_TRACE(axesType);
        DrawerHarness h;
        h.setCellLength(0, 1);
        h.chart->cartesianSystem()->setValueAxesType(axesType);
        NSmartPtr<linetest::CountingStepDrawer> drawer;
        for (int s = 0; s < 4; ++s) {
            NSmartPtr<GrafonStepSeries> series =
                linetest::addLine<GrafonStepSeries>(h, {{true, 0, 1}, {true, 1, 1}, {true, 2, 1}});
            // The first series fetches the drawer and the other three join it, since the shift
            // depends on a series' position within one drawer.
            if (!drawer)
                drawer = h.drawerFor<linetest::CountingStepDrawer>(series);
            else
                drawer->addSeries(series);
        }
        h.update();
        h.frame();
        // Neighbours lie 0.00125 apart and the third series stays at zero: series s gets (2 - s) x
        // 0.00125, so 0.0025 for the first and -0.00125 for the last.
        const float shifts[] = {0.0025f, 0.00125f, 0, -0.00125f};
        for (uint64_t s = 0; s < 4; ++s) {
            const std::vector<Vertex> got = linetest::modelVertices(drawer, s);
            // Equal values add no corners, so three points give three vertices.
            ASSERT_EQ(got.size(), 3u) << "series " << s;
            for (const Vertex& v : got)
                EXPECT_NEAR(v.newPosition().z, axesType == 0 ? 0 : shifts[s], 1e-7) << "series " << s;
        }
    }
}

TEST(StepDrawerSettings, AnimationTypeComesFromTheStepSettingsAndRudimentsFromTheLineSettings)
{
    struct Case {
        int32_t lineType, stepType;
        bool lineRudiments, stepRudiments;
    };
    // The two settings objects hold opposite values in both cases, so reading either setting from
    // the wrong object fails the test.
    for (const Case& c : std::vector<Case>{{1, 0, true, false}, {0, 1, false, true}}) {
        SCOPED_TRACE(c.stepType);
        DrawerHarness h;
        h.chart->seriesSettings<GrafonLineSeriesSettings>()->animationType = c.lineType;
        h.chart->seriesSettings<GrafonLineSeriesSettings>()->isRudimentEnabled = c.lineRudiments;
        h.chart->seriesSettings<GrafonStepSeriesSettings>()->animationType = c.stepType;
        h.chart->seriesSettings<GrafonStepSeriesSettings>()->isRudimentEnabled = c.stepRudiments;
        NSmartPtr<GrafonStepSeries> series = linetest::addLine<GrafonStepSeries>(h, {});
        linetest::setLinePoints(series, linetest::pointsAt({5, 6, 7}));
        NSmartPtr<linetest::CountingStepDrawer> drawer = h.drawerFor<linetest::CountingStepDrawer>(series);
        h.update();
        h.frame();
        EXPECT_EQ(drawer->animationType(), uint64_t(c.stepType));
        const std::vector<Vertex> first = linetest::modelVertices(drawer, 0);
        ASSERT_FALSE(first.empty());
        // Type 0 starts on the zero line, type 1 at x = 0.
        if (c.stepType == 0)
            EXPECT_EQ(first.back().oldPosition().y, float(h.axis(2)->resolveZero()));
        else
            EXPECT_EQ(first.back().oldPosition().x, 0.0f);

        // Removing the third point gives the update something that vanished. With the line
        // settings' rudiments on, a second border model appears beside the current one; the step
        // settings' flag says the opposite and has no effect.
        linetest::setLinePoints(series, linetest::pointsAt({5, 6}));
        h.update();
        h.frame();
        EXPECT_EQ(linetest::borderModels(drawer).size(), c.lineRudiments ? 2u : 1u);
    }
}

} // namespace stepdrawertests
