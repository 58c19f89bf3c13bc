// Public markers and rims: the values and brushes reach the one core
// marker they wrap, series and point states hand that marker to their core
// objects, and a rim's thickness and shades.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
#include "VistraModel.h"
#include "VistraPointState.h"
#include "VistraSeriesInternals.h"
#include "VistraTreeSeries.h"

using vistra::VistraMarker;
using vistra::VistraRim;

TEST(MarkerPublic, ValuesAndBrushesReachTheCoreMarker)
{
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    // The core marker is fetched once and used to the end, so the checks also show that the
    // setters change this object and do not put another in its place.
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
    // The core marker must hold the very core brush that the public brush wraps, so pointers are
    // compared and not colours.
    EXPECT_EQ(core->getBrush(nullptr), vistra::BrushAccess::brush3D(fill.get()));
    EXPECT_EQ(core->getBorderBrush(nullptr), vistra::BrushAccess::brush3D(border.get()));
    // Null takes the brush away in the core too. With no fallback marker passed, the core getter
    // then has nothing to return.
    marker->setBrush(nullptr);
    EXPECT_EQ(core->getBrush(nullptr), nullptr);

    marker->setShape(1);
    // The two angles differ, so a setter writing to the wrong axis would show up in the checks
    // below.
    marker->setAngleY(0.25f);
    marker->setAngleZ(0.5f);
    marker->setSize(7);
    marker->setBorderThickness(2);
    marker->setResolution(16);
    // A value out of range is ignored, not clamped: the resolution stays at the 16 set just before
    // and does not become 32.
    marker->setResolution(40);
    EXPECT_EQ(core->getShape(nullptr), 1);
    EXPECT_EQ(marker->angleY(), 0.25f) << "setAngleZ leaves Y";
    EXPECT_EQ(marker->angleZ(), 0.5f);
    EXPECT_EQ(core->getSize(nullptr), 7.0f);
    EXPECT_EQ(core->getBorderThickness(nullptr), 2.0);
    EXPECT_EQ(marker->resolution(), 16u) << "40 is outside 3 to 32";
}

namespace markertests {

// One triangle in ASCII PLY.
std::vector<uint8_t> trianglePly()
{
    // The header announces three vertices and one face. The three lines after it are the corner
    // positions, and the last line is the face: a count of 3 followed by the vertex indices 0, 1
    // and 2.
    const std::string text = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                             "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                             "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace markertests

// A model makes the shape custom; taking it away (none, or a model that
// read nothing) gives back the shape from before, whether the application
// had set one or not, so no drawer meets shape 3 without a model.
TEST(MarkerPublic, AModelMakesTheShapeCustomAndNoneGivesTheOldShapeBack)
{
    std::shared_ptr<vistra::VistraModel> triangle = vistra::VistraModel::modelWithData(markertests::trianglePly());
    EXPECT_EQ(triangle->vertexCount(), 3);
    EXPECT_EQ(triangle->trianglesCount(), 1);
    // Unreadable data still gives a model object, with both counts 0. The file path below behaves
    // the same way, which is why its result can be used without a null check.
    std::shared_ptr<vistra::VistraModel> unreadable =
        vistra::VistraModel::modelWithData(std::vector<uint8_t>{'n', 'o', 'p', 'e'});
    EXPECT_EQ(unreadable->vertexCount(), 0);
    EXPECT_EQ(unreadable->trianglesCount(), 0);
    EXPECT_EQ(vistra::VistraModel::modelWithContentsOfFile("/nonexistent/marker.ply")->vertexCount(), 0);

    struct Case {
        const char* name;
        int64_t shapeBefore; // -1: never set
        // What is set to take the triangle away again: either no model or one that read nothing.
        std::shared_ptr<vistra::VistraModel> none;
    };
    const Case cases[] = {
        {"none after a set shape", 1, nullptr},
        {"none on a shape never set", -1, nullptr},
        {"an unreadable model", 2, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<VistraMarker> marker = VistraMarker::create();
        GrafonMarker* core = vistra::MarkerAccess::marker3D(marker.get());
        // The core getter answers with the marker's own shape if one was set and otherwise with
        // that of the marker passed in. With 2 as the fallback, the three cases start out drawn as
        // 1, 2 and 2.
        NSmartPtr<GrafonMarker> fallback = GrafonMarker::marker();
        fallback->setShape(2);
        if (c.shapeBefore >= 0)
            marker->setShape(c.shapeBefore);
        const int64_t drawnBefore = core->getShape(fallback);

        marker->setModel(triangle);
        EXPECT_EQ(marker->model(), triangle);
        EXPECT_EQ(marker->shape(), 3);
        EXPECT_EQ(core->getModel(nullptr), vistra::ModelAccess::model3D(triangle.get()));
        // Setting the same model twice must not take the custom shape 3 for the shape from before.
        // If it did, removing the model below would give back 3.
        marker->setModel(triangle);

        marker->setModel(c.none);
        // The public marker still returns the unreadable model it was given, although the core has
        // none. The two sides differ in that case.
        EXPECT_EQ(marker->model(), c.none);
        EXPECT_EQ(core->getModel(nullptr), nullptr);
        EXPECT_NE(marker->shape(), 3);
        EXPECT_EQ(core->getShape(fallback), drawnBefore) << "the fallback's shape counts again when none was set";
    }
}

TEST(MarkerPublic, SeriesAndStatesHandTheCoreMarkerOn)
{
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    auto line = vistra::VistraLineSeries::create();
    line->setMarker(marker);
    GrafonLineSeries* coreLine = vistra::internal::core<GrafonLineSeries>(*line);
    ASSERT_NE(coreLine, nullptr);
    // Pointer equality shows that the series uses the wrapped core marker itself, so later changes
    // to the public marker reach the series as well.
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
    // A rim is a kind of marker, so its core is reached through the marker accessor and then cast
    // to the rim class. The cast is checked before use.
    GrafonRim* core = NQueryClass<GrafonRim>(vistra::MarkerAccess::marker3D(rim.get()));
    ASSERT_NE(core, nullptr);
    rim->setThickness(3);
    EXPECT_EQ(rim->size(), 3.0f) << "the thickness is the marker's size";
    // The public size reports the thickness, yet the core's own size stays unset, so code working
    // on the core must not look for the thickness there.
    EXPECT_FALSE(core->sizeIsSet());
    // One colour yields both shades: the top left is darkened, red 1 x 0.4 = 0.4, and the bottom
    // right keeps the full red of 1.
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
    // The core tree series keeps the rim in its marker slot, so this is the same pointer as the
    // core rim fetched above.
    EXPECT_EQ(coreTree->marker(), core);
    tree->setRim(nullptr);
    EXPECT_EQ(coreTree->marker(), nullptr) << "a rim of none clears the core rim";
}
