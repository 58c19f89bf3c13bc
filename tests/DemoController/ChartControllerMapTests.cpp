// The demo's world map through the chart controller, headless on the
// recording back end: the build reads the bundle's map, gives every
// country but Antarctica one point with its shape as the marker (checked
// against Python's json reading of the same file), colours the borders by
// scheme and adds the series without points when the map cannot be read;
// a tap zooms to the country over half a second and its tooltip shows the
// country's name alone.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ChartController.h"
#include "ChartControllerTestSupport.h"
#include "DemoColorSchemes.h"
#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonMapDrawer.h"
#include "GrafonMapShape.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLClock.h"
#include "TestSupport.h"
#include "VistraAccess.h"
#include "VistraBrush.h"
#include "VistraBrushScale.h"
#include "VistraCaption.h"
#include "VistraLegend.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraMirrors.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"

namespace chartcontrollermaptests {

using Resource = std::function<std::optional<std::vector<uint8_t>>(const std::string&)>;

// Answers for exactly one name and gives nullopt for every other, so a build that asked for a
// different file would end up without points. The bytes are passed on unchanged from the same path
// the Python script reads, which lets the two readings be compared.
std::optional<std::vector<uint8_t>> worldMapResource(const std::string& name)
{
    if (name != "world.geo.json")
        return std::nullopt;
    const std::string text = testsupport::readFile(DEMO_WORLD_GEOJSON);
    return std::vector<uint8_t>(text.begin(), text.end());
}

using chartcontrollertest::Highlight;
using chartcontrollertest::ManualClock;

// Does nothing on either call; it exists so that the controller can be given a delegate. MapGround
// hands out its address, so it has to outlive the controller.
struct Lock final : demo::ChartProtocol {
    void lockUI(bool) override {}
    void changeColorTheme() override {}
};

// A controller on the recording back end with the map chart built, its
// delayed calls kept (never run) and its highlights recorded.
struct MapGround {
    // The order matters: the services are filled in before the controller is created from them,
    // and the controller is prepared before changeChartType builds the map. By the time the
    // constructor returns, the series, points and map are there to be checked.
    explicit MapGround(Resource resource = worldMapResource)
    {
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        demo::ChartServices services = demo::defaultChartServices();
        services.resource = std::move(resource);
        // The callback is dropped and only counted, so nothing a test sees can depend on delayed
        // work having run. The tap test ends by checking that the count is still 0.
        services.performAfterDelay = [this](double, std::function<void()>) { ++delayedCalls; };
        chartcontrollertest::recordHighlightsAndTranslate(services, highlights, translations);
        controller = demo::ChartController::create(chart, services);
        chartcontrollertest::prepareController(*controller, &lock, 3, 5);
        controller->setShowTooltips(true);
        controller->setShowLegend(true);
        controller->changeChartType(20, 1);
        // Forgets whatever the build recorded, so a test can compare the whole list with the
        // highlights its own taps cause.
        highlights.clear();
    }
    // Members are destroyed in reverse order, which would take highlights and lock away before the
    // controller. Releasing the controller and then the chart here, and draining the main-thread
    // queue last, lets leftover work run while every other member still exists.
    ~MapGround()
    {
        controller.reset();
        chart.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // The delayed-call service captures this and the controller is given the address of lock, so a
    // copy would still refer to the original object.
    MapGround(const MapGround&) = delete;
    MapGround& operator=(const MapGround&) = delete;

    // Null unless the chart has exactly one series and it is a map series, so asserting on the
    // result checks both the count and the type.
    std::shared_ptr<vistra::VistraMapSeries> series() const
    {
        return chart->series().size() == 1 ? std::dynamic_pointer_cast<vistra::VistraMapSeries>(chart->series()[0])
                                           : nullptr;
    }
    // Returns a copy of the list. A missing series and a series without points both give an empty
    // vector, so a test that expects no points asserts series() first.
    std::vector<std::shared_ptr<vistra::VistraPoint>> points() const
    {
        std::shared_ptr<vistra::VistraMapSeries> map = series();
        return map && map->points() ? *map->points() : std::vector<std::shared_ptr<vistra::VistraPoint>>();
    }
    // Follows point, current state and marker, and gives null as soon as one is absent or the
    // marker is not a map shape.
    static std::shared_ptr<vistra::VistraMapShape> shapeOf(const std::shared_ptr<vistra::VistraPoint>& point)
    {
        std::shared_ptr<vistra::VistraPointState> state = point ? point->currentState() : nullptr;
        return state ? std::dynamic_pointer_cast<vistra::VistraMapShape>(state->marker()) : nullptr;
    }
    // Searches the points in order and compares shape identifiers. A miss records a failure but
    // does not stop the test, so callers must still assert the pointer before using it.
    std::shared_ptr<vistra::VistraPoint> pointOf(const std::string& identifier) const
    {
        for (const auto& point : points())
            if (shapeOf(point) && shapeOf(point)->identifier() == identifier)
                return point;
        ADD_FAILURE() << "no point for " << identifier;
        return nullptr;
    }
    // The raw pointer holds no reference of its own, so fetch it again after anything that
    // replaces the series.
    GrafonMapSeries* series3D() const
    {
        return series() ? NQueryClass<GrafonMapSeries>(vistra::SeriesAccess::series3D(*series())) : nullptr;
    }
    // Calls the selection callback directly with the point, so no touch position or hit testing is
    // involved.
    void tap(const std::shared_ptr<vistra::VistraPoint>& point)
    {
        controller->chartDelegatePointOfChartSelected(*chart, point);
    }

    std::map<std::string, std::string> translations;
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<demo::ChartController> controller;
    Lock lock;
    int delayedCalls = 0;
    std::vector<Highlight> highlights;
};

// Compares red, green and blue within 1e-6, far finer than one step of 1/255 (about 0.0039). Alpha
// is not compared. A null brush, a brush of another kind or one without a colour counts as
// different.
bool sameColor(const std::shared_ptr<vistra::VistraBrush>& brush, const demo::Color& color)
{
    auto* solid = dynamic_cast<vistra::VistraSolidColorBrush*>(brush.get());
    if (!solid)
        return false;
    const std::optional<vistra::Color> found = solid->color();
    return found && std::fabs(found->c[0] - float(color.red)) < 1e-6f
        && std::fabs(found->c[1] - float(color.green)) < 1e-6f && std::fabs(found->c[2] - float(color.blue)) < 1e-6f;
}

// Python's reading of the map: each identifier but Antarctica's with its
// name (UTF-8), ordered by identifier.
const char* const kPythonScript = R"(import json, sys
features = json.load(open(sys.stdin.readline().strip(), encoding='utf-8'))['features']
for f in sorted(features, key=lambda f: f['id']):
    if f['id'] != 'ATA':
        sys.stdout.buffer.write((f['id'] + '\t' + f['properties']['name'] + '\n').encode('utf-8'))
)";

TEST(ChartControllerMap, BuildsOnePointPerCountryButAntarcticaWithItsShape)
{
    MapGround ground;
    ASSERT_TRUE(ground.series());
    EXPECT_EQ(ground.chart->maxZoom(), 1000.0f);
    EXPECT_FALSE(ground.chart->legend()->visible());
    EXPECT_EQ(ground.chart->caption()->text(), std::optional<std::string>("World Map"));
    EXPECT_TRUE(ground.chart->hoverEnabled());

    std::istringstream python(testsupport::runPython(kPythonScript, std::string(DEMO_WORLD_GEOJSON) + "\n"));
    std::vector<std::string> expected;
    for (std::string line; std::getline(python, line);)
        expected.push_back(line);
    // Without this floor, a script that printed nothing would leave an empty list that an equally
    // empty chart would match.
    ASSERT_GT(expected.size(), 100u);
    std::vector<std::string> found;
    for (const auto& point : ground.points()) {
        std::shared_ptr<vistra::VistraMapShape> shape = MapGround::shapeOf(point);
        ASSERT_TRUE(shape);
        // Uses the script's own line format, identifier, tab, name. The lists are compared in
        // order, so this also checks that the points are sorted by identifier with none missing or
        // repeated.
        found.push_back(shape->identifier() + "\t" + shape->name().value_or("<none>"));
        const double value = point->currentState()->value();
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 0.999);
        // The value must be a whole number of thousandths: 0.25 gives 250 and passes, 0.2505 gives
        // about 250.5 and fails.
        EXPECT_EQ(value * 1000, std::round(value * 1000)) << value;
    }
    EXPECT_EQ(found, expected);
    ASSERT_TRUE(ground.controller->map() && ground.controller->map()->shapes());
    // Antarctica is left out of the points only; its shape is still in the map that was read.
    EXPECT_EQ(ground.controller->map()->shapes()->count("ATA"), 1u);

    // The scale: the scheme's brushes themselves over i / (c - 2).
    std::shared_ptr<vistra::VistraBrushScale> scale = ground.series()->scale();
    ASSERT_TRUE(scale && scale->brushes() && scale->values());
    EXPECT_EQ(*scale->brushes(), ground.controller->brushes());
    const size_t c = ground.controller->brushes().size();
    // With 6 brushes there are 4 values: 0, 0.25, 0.5 and 0.75, so 1 is not reached. The
    // subtraction is unsigned and would wrap for fewer than 2 brushes; the assertion then stops
    // the test before the loop.
    ASSERT_EQ(scale->values()->size(), c - 2);
    for (size_t i = 0; i < c - 2; ++i)
        EXPECT_DOUBLE_EQ((*scale->values())[i], double(i) / double(c - 2));
}

TEST(ChartControllerMap, BordersFollowTheSchemeAndTheBorderSwitch)
{
    MapGround ground;
    struct Case {
        const char* what;
        int64_t scheme;
        bool border;
        demo::Color color;
        float thickness;
    };
    // One controller goes through the rows in order, and each row sets both scheme and border, so
    // none relies on what the row before left. The colour is expected even where the thickness is
    // 0: the switch changes the width, not the brush.
    const Case cases[] = {
        {"scheme 0", 0, false, demo::rgb255(181, 114, 0), 0},
        {"border on", 0, true, demo::rgb255(181, 114, 0), 2},
        {"scheme 1", 1, true, demo::rgb255(239, 200, 133), 2},
        {"scheme 2", 2, true, demo::rgb255(181, 114, 0), 2},
        {"scheme 3, border off", 3, false, demo::rgb255(239, 200, 133), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ground.controller->setLayoutTheme(c.scheme);
        ground.controller->setLayoutBorder(c.border);
        ASSERT_TRUE(ground.series());
        EXPECT_TRUE(sameColor(ground.series()->borderBrush(), c.color));
        EXPECT_EQ(ground.series()->borderThickness(), c.thickness);
    }
}

TEST(ChartControllerMap, WithoutAReadableMapTheSeriesHasNoPoints)
{
    // Makes a resource service that returns the text's bytes whatever name is asked for. The inner
    // lambda captures the text by value because it outlives this call.
    auto bytes = [](const std::string& text) {
        return [text](const std::string&) {
            return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(text.begin(), text.end()));
        };
    };
    struct Case {
        const char* what;
        Resource resource;
    };
    // nullptr makes an empty std::function, which throws when called, so the build has to test it
    // first. The empty file differs from the missing one: the vector is present but has no bytes.
    // In the UTF-8 row, 0xC3 opens a two-byte sequence but a quote follows, so only the encoding
    // is wrong, not the JSON structure.
    const Case cases[] = {
        {"no resources service", nullptr},
        {"no such resource", [](const std::string&) { return std::optional<std::vector<uint8_t>>(); }},
        {"an empty file", bytes("")},
        {"not UTF-8", bytes("{\"type\":\"FeatureCollection\",\"features\":[],\"x\":\"\xc3\"}")},
        {"not JSON", bytes("<svg/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapGround ground(c.resource);
        ASSERT_TRUE(ground.series());
        EXPECT_TRUE(ground.points().empty());
        ASSERT_TRUE(ground.controller->map());
        // The map object exists even after a failed read; the absent shapes are what mark the
        // failure.
        EXPECT_FALSE(ground.controller->map()->shapes());
        EXPECT_EQ(ground.chart->maxZoom(), 1000.0f);
    }
}

TEST(ChartControllerMap, ATapZoomsToTheCountryAndItsTooltipShowsItsNameOnly)
{
    MapGround ground;
    // The name is not put through a translation.
    ground.translations["%@"] = "Land: %@";
    std::shared_ptr<vistra::VistraPoint> france = ground.pointOf("FRA");
    std::shared_ptr<vistra::VistraPoint> ivory = ground.pointOf("CIV");
    ASSERT_TRUE(france && ivory);
    GrafonMapSeries* series3D = ground.series3D();
    ASSERT_NE(series3D, nullptr);
    // The map series has its drawer, which takes a zoom at once and shows
    // the tooltips.
    GrafonMapDrawer* drawer = NQueryClass<GrafonMapDrawer>(series3D->drawer());
    ASSERT_NE(drawer, nullptr);

    // A chart of 800 x 400 on a clock the test moves, laid out.
    NSmartPtr<ManualClock> clock = NNew<ManualClock>();
    ground.recording.manager->setClock(clock);
    Grafon* chart3D = ground.recording.grafon.get();
    GrafonRotateRenderTree* tree = chart3D->viewport();
    // The expected zoom is worked out from the tree's frame, so the chart needs a size and a
    // layout before the first tap.
    chart3D->setFrame(NRect{{0, 0}, {800, 400}});
    chart3D->layout();
    // Passes the time in four equal steps, each running the main-thread queue and then committing,
    // so an animation sees intermediate frames: frames(0.25) is four steps of 0.0625 s.
    auto frames = [&](double seconds) {
        for (int i = 0; i < 4; ++i) {
            clock->advance(seconds / 4);
            NMainThreadDispatcher::shared().runUntilIdle();
            ground.recording.manager->commitTransaction();
        }
    };
    frames(0.1);
    ASSERT_TRUE(chart3D->isFrameValid());
    EXPECT_NEAR(tree->directionalZoom().x, 1, 1e-6);

    // The view moves over half a second to the zoom and pivot that fit the
    // country's bounds into the frame as the map's bounds fit now: the
    // chart's values are the target at once, what is drawn follows.
    auto expectZoomTo = [&](const std::shared_ptr<vistra::VistraPoint>& point) {
        NSmartPtr<GrafonMapShape> shape3D = vistra::internal::mapShape3D(MapGround::shapeOf(point));
        ASSERT_TRUE(shape3D);
        EXPECT_FALSE(series3D->hasPendingZoom());
        const NRect bounds = shape3D->bounds();
        ASSERT_GT(bounds.size.width, 0);
        const float thickness = drawer->mapBorderThickness();
        const NTransform whole = GrafonMapDrawer::calcMapTransform(drawer->mapBounds(), thickness, tree->frame());
        const NTransform part = GrafonMapDrawer::calcMapTransform(bounds, thickness, tree->frame());
        // The zoom is relative to the whole map's fit: if that scales by 2 and the country's fit
        // by 30, the zoom is 15.
        const double zoom = part.extractScaleX() / whole.extractScaleX();
        NVector centre{float(bounds.origin.x + bounds.size.width * 0.5),
                       float(bounds.origin.y + bounds.size.height * 0.5), 0, 1};
        // Turns the centre from map coordinates into those of the view, in place, because the
        // pivot is compared there. The fourth component of 1 lets the translation apply.
        whole.transform(centre);
        EXPECT_NEAR(tree->directionalZoom().x, zoom, zoom * 1e-5);
        EXPECT_NEAR(tree->directionalZoom().y, zoom, zoom * 1e-5);
        EXPECT_NEAR(tree->pivot().x, centre.x, 1e-5);
        EXPECT_NEAR(tree->pivot().y, centre.y, 1e-5);

        const double from = tree->horizontalZoomNonatomic();
        // Keeps start and target far enough apart for the checks below to tell them from each
        // other. For the second tap the start is the first country's zoom, so the second must be
        // more than twice as large.
        ASSERT_GT(zoom, 2 * from);
        frames(0.25);
        // Halfway through, the drawn zoom must be between 20% and 80% of the way: going from 1 to
        // 11, between 3 and 9.
        EXPECT_GT(tree->horizontalZoomNonatomic(), from + 0.2 * (zoom - from));
        EXPECT_LT(tree->horizontalZoomNonatomic(), from + 0.8 * (zoom - from));
        frames(0.2);
        // At 0.45 s the zoom must still be short of its target, which rules out a movement
        // noticeably shorter than half a second.
        EXPECT_LT(tree->horizontalZoomNonatomic(), zoom * 0.99);
        // Done by 0.7 s (a frame or two pass before the render side takes
        // the change up).
        frames(0.25);
        EXPECT_NEAR(tree->horizontalZoomNonatomic(), zoom, zoom * 1e-5);
        EXPECT_NEAR(tree->verticalZoomNonatomic(), zoom, zoom * 1e-5);
    };

    ground.tap(france);
    ASSERT_TRUE(france->tooltip());
    EXPECT_TRUE(france->tooltip()->visible());
    EXPECT_EQ(france->tooltip()->text(), std::optional<std::string>("France"));
    // Exactly one highlight since the constructor cleared the list, and it is for the tapped
    // point.
    EXPECT_EQ(ground.highlights, (std::vector<Highlight>{{france.get(), 7, 0.5f, 0}}));
    expectZoomTo(france);
    EXPECT_TRUE(ground.controller->isZoomed());
    EXPECT_EQ(ground.controller->prevZoom(), ground.chart->minZoom());

    // Another country: the zoom moves there, the first tooltip goes.
    ground.tap(ivory);
    EXPECT_FALSE(france->tooltip()->visible());
    ASSERT_TRUE(ivory->tooltip());
    EXPECT_TRUE(ivory->tooltip()->visible());
    // Checks a name outside ASCII: the UTF-8 bytes of the file must reach the tooltip unchanged.
    EXPECT_EQ(ivory->tooltip()->text(), std::optional<std::string>("Côte d'Ivoire"));
    expectZoomTo(ivory);
    EXPECT_TRUE(ground.controller->isZoomed());

    // The same country again clears the selection and the zoom.
    ground.tap(ivory);
    EXPECT_FALSE(ivory->tooltip()->visible());
    EXPECT_FALSE(ground.controller->isZoomed());
    EXPECT_EQ(ground.controller->selectedPoint(), nullptr);
    EXPECT_EQ(ground.delayedCalls, 0);
}

} // namespace chartcontrollermaptests
