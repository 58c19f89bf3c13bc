// Public map geometry: a topobase read from GeoJSON text offers its shapes
// by identifier, each a marker around its core shape; texts that cannot be
// read leave the shapes absent. Points take shapes as their markers and the
// map series zooms to their bounds. The demo's world map is checked
// against Python's json module and a projection computed in Python.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GrafonHierarchySeries.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "GrafonPoint.h"
#include "TestSupport.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraMarkerAccess.h"
#include "VistraMirrors.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeriesInternals.h"

namespace maptopobasetests {

using vistra::VistraMapShape;
using vistra::VistraMapTopobase;

// Builds one polygon feature as text. The id argument is a ready-made fragment including its
// trailing comma, or empty for a feature without an id, while properties is only the inside of the
// braces. With "id":"FR", and no properties the result starts
// {"type":"Feature","id":"FR","properties":{}.
std::string feature(const std::string& id, const std::string& properties, const std::string& ring)
{
    // The argument ring is a single ring, so the outer bracket of the coordinates is added here.
    // The closing ]}} ends the coordinates, the geometry and the feature, in that order.
    return R"({"type":"Feature",)" + id + R"("properties":{)" + properties
        + R"(},"geometry":{"type":"Polygon","coordinates":[)" + ring + "]}}";
}

// A closed ring: the fifth position repeats the first, as GeoJSON asks of polygon rings.
const std::string kSquare = "[[0,0],[10,0],[10,10],[0,10],[0,0]]";

TEST(MapTopobasePublic, ShapesByIdentifierWithNamesAndDescriptions)
{
    // The four features differ in where the identifier stands: FR and XX have it on the feature,
    // CI only among its properties, and the last one as a number. XX has no name.
    const std::string text = R"({"type":"FeatureCollection","features":[)"
        + feature(R"("id":"FR",)", R"("name":"France")", kSquare) + "," + feature(R"("id":"XX",)", "", kSquare) + ","
        + feature("", R"("id":"CI","name":"Côte d'Ivoire")", kSquare)
        + ","
        // A numeric identifier is read as its decimal text.
        + feature(R"("id":7,)", R"("name":"Seven")", kSquare) + "]}";
    // A text that starts with a byte-order mark reads as the same text.
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
        // The prefix is 0 or 3 bytes long, so the size printed with a failure tells whether the
        // mark was there.
        std::shared_ptr<VistraMapTopobase> marked = VistraMapTopobase::mapTopobaseWithGeoJSON(prefix + text);
        ASSERT_TRUE(marked->shapes()) << prefix.size();
        EXPECT_EQ(marked->shapes()->size(), 4u) << prefix.size();
    }
    std::shared_ptr<VistraMapTopobase> topobase = VistraMapTopobase::mapTopobaseWithGeoJSON(text);
    ASSERT_TRUE(topobase->shapes());
    const vistra::VistraMapShapes& shapes = *topobase->shapes();
    // Collected in the container's own order. The expected list is sorted by identifier, with the
    // digit before the letters, whereas the text has them as FR, XX, CI, 7.
    std::vector<std::string> keys;
    for (const auto& [key, shape] : shapes)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"7", "CI", "FR", "XX"}));

    // An optional name keeps a missing name apart from an empty one. For a missing name the getter
    // returns nothing, while the description prints (null).
    struct Case {
        const char* key;
        std::optional<std::string> name;
        const char* description;
    };
    const Case cases[] = {
        {"FR", "France", "VistraMapShape ID = 'FR', name = 'France'"},
        {"CI", "Côte d'Ivoire", "VistraMapShape ID = 'CI', name = 'Côte d'Ivoire'"},
        {"XX", std::nullopt, "VistraMapShape ID = 'XX', name = '(null)'"},
        {"7", "Seven", "VistraMapShape ID = '7', name = 'Seven'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::shared_ptr<VistraMapShape> shape = shapes.at(c.key);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->identifier(), c.key);
        EXPECT_EQ(shape->name(), c.name);
        EXPECT_EQ(shape->description(), c.description);
        // The marker is the core shape itself, whose marker values keep
        // their defaults until set through the public marker.
        GrafonMapShape* core = vistra::internal::mapShape3D(shape).get();
        ASSERT_NE(core, nullptr);
        // The core shape is converted to its marker base before the comparison, so equal pointers
        // mean that one object serves as both shape and marker.
        EXPECT_EQ(static_cast<GrafonMarker*>(core), vistra::MarkerAccess::marker3D(shape.get()));
        EXPECT_EQ(shape->size(), 1.0f);
        // Set through the public marker and read from the core shape below, with null in place of
        // a fallback marker, so the 3 can only come from the shape itself.
        shape->setSize(3);
        EXPECT_EQ(core->getSize(nullptr), 3.0f);
    }
    // The accessor accepts a null shape and returns null, so callers need no check of their own
    // before asking for the core shape.
    EXPECT_EQ(vistra::internal::mapShape3D(nullptr), nullptr);
}

TEST(MapTopobasePublic, TextsThatCannotBeReadLeaveTheShapesAbsent)
{
    // The optional count separates two outcomes: no value means that the shapes are absent, while
    // 0 means that they are present but empty.
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::optional<size_t> count;
    };
    // The first six texts are refused and leave no shapes at all. The next two are readable JSON
    // objects without features, which give an empty set. A feature standing alone, outside a
    // collection, still gives its one shape. The byte 0xFF can never occur in UTF-8, so it spoils
    // a text that would otherwise be valid JSON.
    const Case cases[] = {
        {"no text", std::nullopt, std::nullopt},
        {"empty text", std::string(), std::nullopt},
        {"not JSON", std::string("type: FeatureCollection"), std::nullopt},
        {"an array root", std::string("[1, 2]"), std::nullopt},
        {"a string root", std::string("\"FeatureCollection\""), std::nullopt},
        {"bytes that are not UTF-8", std::string("{\"type\":\"Feature\xff\"}"), std::nullopt},
        {"an empty collection", std::string(R"({"type":"FeatureCollection","features":[]})"), size_t(0)},
        {"an object of another kind", std::string(R"({"type":"Topology"})"), size_t(0)},
        {"a single feature", feature(R"("id":"FR",)", "", kSquare), size_t(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<VistraMapTopobase> topobase = VistraMapTopobase::mapTopobaseWithGeoJSON(c.text);
        // A topobase is returned even for missing or unreadable text. Failure shows only in its
        // shapes, so callers test those and not the pointer.
        ASSERT_TRUE(topobase);
        EXPECT_EQ(topobase->shapes().has_value(), c.count.has_value());
        // The sizes are compared only when both sides have a value. A mismatch has already been
        // reported by the check above, and dereferencing an empty optional here would be
        // undefined.
        if (topobase->shapes() && c.count) {
            EXPECT_EQ(topobase->shapes()->size(), *c.count);
        }
    }
}

TEST(MapTopobasePublic, PointsTakeShapesAsMarkersAndTheSeriesZoomsToTheirBounds)
{
    // Two triangles with known bounds in degrees: A covers 0 to 10 by 0 to 20, and B covers -30 to
    // -20 by -10 to 5. They lie apart, so the bounds of both together differ from those of either
    // one.
    const std::string text = R"({"type":"FeatureCollection","features":[)"
        + feature(R"("id":"A",)", "", "[[0,0],[10,0],[10,20],[0,0]]") + ","
        + feature(R"("id":"B",)", "", "[[-30,-10],[-20,-10],[-20,5],[-30,-10]]") + "]}";
    std::shared_ptr<VistraMapTopobase> topobase = VistraMapTopobase::mapTopobaseWithGeoJSON(text);
    ASSERT_TRUE(topobase->shapes());
    std::shared_ptr<VistraMapShape> a = topobase->shapes()->at("A");
    std::shared_ptr<VistraMapShape> b = topobase->shapes()->at("B");

    std::shared_ptr<vistra::VistraMapSeries> series = vistra::VistraMapSeries::create();
    std::shared_ptr<vistra::VistraPointState> state = vistra::VistraPointState::withValue(0.5);
    // The marker is set before the point is made from the state. The check on the point's current
    // state then shows that the core state refers to the same core shape.
    state->setMarker(a);
    EXPECT_EQ(state->marker(), a);
    std::shared_ptr<vistra::VistraPoint> point = vistra::VistraPoint::create(state, series);
    GrafonPointState* state3D = vistra::PointStateAccess::pointState3D(*point->currentState());
    ASSERT_NE(state3D, nullptr);
    EXPECT_EQ(state3D->marker(), static_cast<GrafonMarker*>(vistra::internal::mapShape3D(a).get()));

    auto* series3D = NQueryClass<GrafonMapSeries>(vistra::SeriesAccess::series3D(*series));
    ASSERT_NE(series3D, nullptr);
    // Takes the expected bounds in degrees and projects two corners. That is enough because in a
    // Mercator projection x depends only on longitude and y only on latitude, both increasing, so
    // the lowest and highest corners stay so. The origin is the low corner, and origin plus size
    // is the high one.
    auto expectRect = [](const NRect& rect, double left, double bottom, double right, double top) {
        const NPoint low = GrafonMapTopobase::mercator(left, bottom);
        const NPoint high = GrafonMapTopobase::mercator(right, top);
        EXPECT_NEAR(rect.origin.x, low.x, 1e-12);
        EXPECT_NEAR(rect.origin.y, low.y, 1e-12);
        EXPECT_NEAR(rect.origin.x + rect.size.width, high.x, 1e-12);
        EXPECT_NEAR(rect.origin.y + rect.size.height, high.y, 1e-12);
    };
    // A null shape must be ignored. This has to come first, while no zoom has been asked for yet,
    // or the pending flag would prove nothing.
    series->zoomToShape(nullptr, 0.5f, 0);
    EXPECT_FALSE(series3D->hasPendingZoom());
    // Duration and delay get different values so that swapping them would be noticed.
    series->zoomToShape(a, 0.5f, 0.25f);
    ASSERT_TRUE(series3D->hasPendingZoom());
    EXPECT_EQ(series3D->pendingZoom().duration, 0.5f);
    EXPECT_EQ(series3D->pendingZoom().delay, 0.25f);
    expectRect(series3D->pendingZoom().rect, 0, 0, 10, 20);
    // The null entry is skipped and the rectangle is the union of the other two: left min(-30, 0)
    // = -30, bottom min(-10, 0) = -10, right max(-20, 10) = 10, top max(5, 20) = 20. It also
    // replaces the zoom still pending from the call before.
    series->zoomToShapes(std::vector<std::shared_ptr<VistraMapShape>>{b, nullptr, a}, 1, 0);
    expectRect(series3D->pendingZoom().rect, -30, -10, 10, 20);
}

// Python's reading of the world map: the feature count, then each
// identifier with its name (UTF-8), ordered by identifier; then the
// projected bounds of the outer rings of France.
const char* const kPythonScript = R"(import json, math, sys
path = sys.stdin.readline().strip()
features = json.load(open(path, encoding='utf-8'))['features']
print(len(features))
for f in sorted(features, key=lambda f: f['id']):
    sys.stdout.buffer.write((f['id'] + '\t' + f['properties']['name'] + '\n').encode('utf-8'))
sys.stdout.flush()
f = [f for f in features if f['id'] == 'FRA'][0]
polygons = f['geometry']['coordinates']
if f['geometry']['type'] == 'Polygon':
    polygons = [polygons]
xs, ys = [], []
for polygon in polygons:
    for lon, lat in polygon[0]:
        xs.append(lon * 0.017453)
        ys.append(math.log(math.tan(lat * 0.017453 * 0.5 + math.pi / 4)))
print(repr(min(xs)), repr(min(ys)), repr(max(xs)), repr(max(ys)))
)";

TEST(MapTopobasePublic, TheWorldMapHasTheIdentifiersAndNamesPythonFinds)
{
    // The script reads the path as one line from its standard input, hence the newline added here.
    std::istringstream python(testsupport::runPython(kPythonScript, std::string(VISTRA_WORLD_GEOJSON) + "\n"));
    size_t count = 0;
    ASSERT_TRUE(python >> count);
    // Extracting the count leaves its newline in the stream. Without dropping it the first getline
    // would return an empty line and every later entry would be off by one.
    python.ignore(1);
    std::vector<std::string> expected;
    // Whole lines are read because names can contain spaces. Each stays in the form identifier,
    // tab, name, ready to compare with the lines built below.
    for (size_t i = 0; i < count; ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(python, line));
        expected.push_back(line);
    }
    double bounds[4];
    // In the order the script prints them: lowest x, lowest y, highest x, highest y.
    ASSERT_TRUE(python >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3]);

    // Declared outside the lambda because the capturing call returns only the log text, and the
    // topobase is needed afterwards.
    std::shared_ptr<VistraMapTopobase> topobase;
    const std::string log = testsupport::captureDebugOutput(
        [&] { topobase = VistraMapTopobase::mapTopobaseWithGeoJSON(testsupport::readFile(VISTRA_WORLD_GEOJSON)); });
    EXPECT_EQ(log.find("GeoJSON warning!"), std::string::npos) << log;
    ASSERT_TRUE(topobase->shapes());
    std::vector<std::string> found;
    for (const auto& [key, shape] : *topobase->shapes()) {
        EXPECT_EQ(shape->identifier(), key);
        // A missing name becomes a visible placeholder, so it turns up in the failure output as a
        // mismatch.
        found.push_back(key + "\t" + shape->name().value_or("<none>"));
    }
    // Comparing the vectors checks number, content and order together. Python sorts strings by
    // code point, which is the same order as comparing their UTF-8 bytes.
    EXPECT_EQ(found, expected);

    std::shared_ptr<vistra::VistraMapSeries> series = vistra::VistraMapSeries::create();
    series->zoomToShape(topobase->shapes()->at("FRA"), 0.5f, 0);
    auto* series3D = NQueryClass<GrafonMapSeries>(vistra::SeriesAccess::series3D(*series));
    ASSERT_TRUE(series3D && series3D->hasPendingZoom());
    const NRect rect = series3D->pendingZoom().rect;
    // The expected bounds were computed separately in Python, so they are compared within a
    // tolerance and not for equality.
    EXPECT_NEAR(rect.origin.x, bounds[0], 1e-9);
    EXPECT_NEAR(rect.origin.y, bounds[1], 1e-9);
    EXPECT_NEAR(rect.origin.x + rect.size.width, bounds[2], 1e-9);
    EXPECT_NEAR(rect.origin.y + rect.size.height, bounds[3], 1e-9);
}

} // namespace maptopobasetests
