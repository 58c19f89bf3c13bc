// The public static line: its defaults, the colour that hides it, and the
// nearest points of a series, none for no series.
#include <gtest/gtest.h>

#include <memory>

#include "GrafonStaticLine.h"
#include "NColor.h"
#include "VistraAccess.h"
#include "VistraLineSeries.h"
#include "VistraStaticLine.h"

TEST(StaticLinePublic, DefaultsColourAndNearestPoints)
{
    std::shared_ptr<vistra::VistraStaticLine> line = vistra::VistraStaticLine::create();
    // The core line behind the public one, used to check that what is set through the public
    // interface arrives there.
    GrafonStaticLine* core = vistra::StaticLineAccess::staticLine3D(*line);
    ASSERT_TRUE(line->color().has_value());
    EXPECT_EQ(line->color()->rgba().red, 0.0f);
    EXPECT_EQ(line->color()->rgba().alpha, 1.0f) << "black";
    EXPECT_EQ(line->thickness(), 1.0f);
    EXPECT_EQ(line->position(), 0.5f);

    line->setThickness(3);
    line->setPosition(0.25f);
    EXPECT_EQ(core->thickness, 3.0f);
    EXPECT_EQ(core->position, 0.25f);
    line->setColor(vistra::Color::rgb(1, 0, 0));
    ASSERT_NE(core->color(), nullptr);
    // Public colour parts run from 0 to 1 and core parts from 0 to 255, so red 1 must arrive as
    // 255, and the alpha left out as a full 255.
    EXPECT_EQ(core->color()->rgba(), NColor::colorWithRGBA(255, 0, 0, 255)->rgba());
    line->setColor(std::nullopt);
    EXPECT_EQ(core->color(), nullptr) << "none hides the line";
    EXPECT_FALSE(line->color().has_value());

    // The two empty answers differ: no series gives no range at all, while a series without points
    // gives a range whose two ends are both -1. A caller has to check for both before using an
    // index.
    EXPECT_FALSE(line->nearestPointIndicesForSeries(nullptr).has_value());
    auto series = vistra::VistraLineSeries::create();
    std::optional<vistra::VistraInterpolationRange> range = line->nearestPointIndicesForSeries(series);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->left(), -1) << "a series without points";
    EXPECT_EQ(range->right(), -1);
}
