// Public markers and rims: the values and brushes reach the one core
// marker they wrap, series and point states hand that marker to their core
// objects, and a rim's thickness and shades.
#include <gtest/gtest.h>

#include <memory>

#include "GrafonHierarchySeries.h"
#include "GrafonLineSeries.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "GrafonRim.h"
#include "VistraBrush.h"
#include "VistraBrushAccess.h"
#include "VistraLineSeries.h"
#include "VistraMarker.h"
#include "VistraMarkerAccess.h"
#include "VistraPointState.h"
#include "VistraSeriesInternals.h"
#include "VistraTreeSeries.h"

using vistra::VistraMarker;
using vistra::VistraRim;

TEST(MarkerPublic, ValuesAndBrushesReachTheCoreMarker)
{
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    GrafonMarker* core = vistra::MarkerAccess::marker3D(marker.get());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(marker->size(), 1.0f);
    EXPECT_EQ(marker->resolution(), 32u);
    EXPECT_EQ(marker->shape(), 0);

    auto fill = vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0));
    auto border = vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0, 0, 1));
    marker->setBrush(fill);
    marker->setBorderBrush(border);
    EXPECT_EQ(marker->brush(), fill);
    EXPECT_EQ(marker->borderBrush(), border);
    EXPECT_EQ(core->getBrush(nullptr), vistra::BrushAccess::brush3D(fill.get()));
    EXPECT_EQ(core->getBorderBrush(nullptr), vistra::BrushAccess::brush3D(border.get()));
    marker->setBrush(nullptr);
    EXPECT_EQ(core->getBrush(nullptr), nullptr);

    marker->setShape(1);
    marker->setAngleY(0.25f);
    marker->setAngleZ(0.5f);
    marker->setSize(7);
    marker->setBorderThickness(2);
    marker->setResolution(16);
    marker->setResolution(40);
    EXPECT_EQ(core->getShape(nullptr), 1);
    EXPECT_EQ(marker->angleY(), 0.25f) << "setAngleZ leaves Y";
    EXPECT_EQ(marker->angleZ(), 0.5f);
    EXPECT_EQ(core->getSize(nullptr), 7.0f);
    EXPECT_EQ(core->getBorderThickness(nullptr), 2.0);
    EXPECT_EQ(marker->resolution(), 16u) << "40 is outside 3 to 32";
}

TEST(MarkerPublic, SeriesAndStatesHandTheCoreMarkerOn)
{
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    auto line = vistra::VistraLineSeries::create();
    line->setMarker(marker);
    GrafonLineSeries* coreLine = vistra::internal::core<GrafonLineSeries>(*line);
    ASSERT_NE(coreLine, nullptr);
    EXPECT_EQ(coreLine->marker(), vistra::MarkerAccess::marker3D(marker.get()));
    line->setMarker(nullptr);
    EXPECT_EQ(coreLine->marker(), nullptr);

    auto state = vistra::VistraPointState::create();
    state->setMarker(marker);
    EXPECT_EQ(vistra::PointStateAccess::pointState3D(*state)->marker(), vistra::MarkerAccess::marker3D(marker.get()));
}

TEST(MarkerPublic, ARimShadesAndSizesItsCore)
{
    std::shared_ptr<VistraRim> rim = VistraRim::create();
    GrafonRim* core = NQueryClass<GrafonRim>(vistra::MarkerAccess::marker3D(rim.get()));
    ASSERT_NE(core, nullptr);
    rim->setThickness(3);
    EXPECT_EQ(rim->size(), 3.0f) << "the thickness is the marker's size";
    EXPECT_FALSE(core->sizeIsSet());
    rim->inset(vistra::Color::rgb(1, 0, 0));
    ASSERT_TRUE(rim->topLeftColor().has_value());
    EXPECT_NEAR(rim->topLeftColor()->rgba().red, 0.4f, 0.01f) << "dark: value x 0.4";
    ASSERT_TRUE(rim->bottomRightColor().has_value());
    EXPECT_EQ(rim->bottomRightColor()->rgba().red, 1.0f);
    rim->setTopLeftColor(std::nullopt);
    EXPECT_FALSE(rim->topLeftColor().has_value());

    auto tree = vistra::VistraTreeMapSeries::create();
    tree->setRim(rim);
    GrafonTreeSeries* coreTree = vistra::internal::core<GrafonTreeSeries>(*tree);
    ASSERT_NE(coreTree, nullptr);
    EXPECT_EQ(coreTree->marker(), core);
    tree->setRim(nullptr);
    EXPECT_EQ(coreTree->marker(), nullptr) << "a rim of none clears the core rim";
}
