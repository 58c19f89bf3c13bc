// The GeoJSON map reader: what each document yields and the exact warning
// lines it logs, the projection checked against Python's math module, and
// the shapes' contours and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "GrafonMapContour.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "GrafonMarker.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "TestSupport.h"

namespace maptopobasetests {

using testsupport::str;
using testsupport::utf8;

// The lines logged while the body runs, without their time-of-day prefix.
std::vector<std::string> loggedLines(const std::function<void()>& body)
{
    // The reader reports problems only through the debug log, so the body runs inside the capture
    // and its text is then cut into lines, in the order they were logged.
    std::istringstream captured(testsupport::captureDebugOutput(body));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(captured, line)) {
        // Only the text up to the first space goes: "<time> GeoJSON warning! No name" becomes
        // "GeoJSON warning! No name", with its later spaces kept. A line without a space is kept
        // whole, so unexpected output still shows up in a comparison.
        size_t space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return lines;
}

// What one read gave. The topobase must outlive the raw shape and polygon pointers that the
// helpers below hand out, so tests keep the Read in a local for as long as they look at shapes.
struct Read {
    NSmartPtr<GrafonMapTopobase> topobase;
    std::vector<std::string> lines;
};

Read readGeoJSON(const std::string& text)
{
    Read read;
    // The result is assigned by reference from within the captured body, so a single read gives
    // both the topobase and its warnings. The topobase stays null when the text is refused.
    read.lines = loggedLines([&] { read.topobase = GrafonMapTopobase::topobaseWithGeoJSONString(str(text)); });
    return read;
}

GrafonMapShape* shapeFor(GrafonMapTopobase* topobase, const char* identifier)
{
    // The returned pointer holds no reference of its own: the topobase's dictionary keeps the
    // shape alive. Tests assert it before use, so that an absent identifier ends the test and not
    // the process.
    return NQueryClass<GrafonMapShape>(topobase->shapes()->objectForKey(str(identifier)).get());
}

GrafonMapPolygon* polygonAt(GrafonMapShape* shape, uint64_t index)
{
    // The index is not checked here. The test that goes past the first polygon asserts the polygon
    // count beforehand.
    return NQueryClass<GrafonMapPolygon>(shape->polygons()->objectAtIndexNR(index));
}

// A feature "A" named "a" with the given geometry.
std::string featureA(const std::string& geometry)
{
    // The geometry is pasted in as it stands and must be one complete JSON value. Since the
    // identifier and the name are both present, the warnings such a feature logs can only concern
    // its geometry.
    return R"({"type":"Feature","id":"A","properties":{"name":"a"},"geometry":)" + geometry + "}";
}

// Every value of a contour is finite.
bool allFinite(GrafonMapContour* contour)
{
    // A contour without points passes too, so a caller has to check the count separately.
    for (const NPoint& point : contour->points())
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
    return true;
}

TEST(MapTopobase, TextThatIsNotJSONOrWhoseRootIsNotAnObjectGivesNullAndLogsNothing)
{
    // The first two texts are not complete JSON. The other four are valid JSON with an array, a
    // string, a number and a null at the root. An object of an unknown type is a different matter:
    // it gives a topobase without shapes, as the next test shows.
    for (const char* text : {"", "{", "[1, 2]", "\"FeatureCollection\"", "42", "null"}) {
        Read read = readGeoJSON(text);
        EXPECT_FALSE(read.topobase) << text;
        EXPECT_TRUE(read.lines.empty()) << text;
    }
}

TEST(MapTopobase, EachDocumentYieldsItsShapesAndExactlyItsWarnings)
{
    // A closed ring of three corners, with the first position repeated at the end. Cases that are
    // not about geometry share it, so that it adds no warning of its own.
    const std::string square = R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> identifiers; // of the shapes, sorted
        // Compared as a whole, so the order of the warnings and their repeats count as much as
        // their words.
        std::vector<std::string> lines;
    };
    // Warnings build up from the inside out. For "coordinates":[[]] the ring is reported as empty,
    // then its polygon as malformed, then the feature as having no polygon left. With [7,{}] each
    // of the two bad elements logs the first pair, and the feature's line follows once. A
    // multi-polygon with one bad element and one good one logs only the bad element and keeps its
    // shape. In the last case [1] is too short and "a" is no number, while [3,4,5] counts despite
    // its third value, hence 2 of 4.
    const std::vector<Case> cases = {
        {"a root feature", featureA(square), {"A"}, {}},
        {"an empty collection", R"({"type":"FeatureCollection","features":[]})", {}, {}},
        {"a collection without features", R"({"type":"FeatureCollection","features":{}})", {}, {}},
        {"neither collection nor feature", R"({"type":"Topology","id":"A","geometry":)" + square + "}", {}, {}},
        {"types in any letter case",
         R"({"type":"featurecollection","features":[{"type":"FEATURE","id":"A","properties":{"name":"a"},)"
         R"("geometry":{"type":"polygon","coordinates":[[[0,0],[1,1],[0,0]]]}},)"
         R"({"type":"Feature","id":"B","properties":{"name":"b"},)"
         R"("geometry":{"type":"MULTIPOLYGON","coordinates":[[[[0,0],[1,1],[0,0]]]]}}]})",
         {"A", "B"},
         {}},
        {"a type that only starts like Polygon",
         featureA(R"({"type":"Polygons","coordinates":[[[0,0]]]})"),
         {},
         {"GeoJSON warning! No polygon data for feature ID = A, skipping"}},
        {"elements that are not objects, skipped silently",
         R"({"type":"FeatureCollection","features":[1,"Feature",[],)" + featureA(square) + "]}",
         {"A"},
         {}},
        {"a numeric identifier, as its decimal text",
         R"({"type":"Feature","id":7,"properties":{"name":"a"},"geometry":)" + square + "}",
         {"7"},
         {}},
        {"an identifier that is true",
         R"({"type":"Feature","id":true,"properties":{"name":"a"},"geometry":)" + square + "}",
         {},
         {"GeoJSON warning! Feature without identifier, skipping"}},
        {"the properties' identifier",
         R"({"type":"Feature","properties":{"id":"P","name":"p"},"geometry":)" + square + "}",
         {"P"},
         {}},
        {"the feature's own identifier first",
         R"({"type":"Feature","id":"F","properties":{"id":"P","name":"p"},"geometry":)" + square + "}",
         {"F"},
         {}},
        {"no name",
         R"({"type":"Feature","id":"A","properties":{"name":3},"geometry":)" + square + "}",
         {"A"},
         {"GeoJSON warning! No name for feature ID = A"}},
        {"no geometry",
         R"({"type":"Feature","id":"A","properties":{"name":"a"},"geometry":[1]})",
         {},
         {"GeoJSON warning! No geometry for feature ID = A, skipping"}},
        {"no polygon rings",
         featureA(R"({"type":"Polygon","coordinates":[]})"),
         {},
         {"GeoJSON warning! Empty polygon for feature ID = A, skipping"}},
        {"an empty ring",
         featureA(R"({"type":"Polygon","coordinates":[[]]})"),
         {},
         {"GeoJSON warning! Empty polygon coordinates for feature ID = A, skipping",
          "GeoJSON warning! Malformed polygon data for feature ID = A, skipping",
          "GeoJSON warning! Empty polygon for feature ID = A, skipping"}},
        {"a ring without a usable position",
         featureA(R"({"type":"Polygon","coordinates":[[[0,91],[1]]]})"),
         {},
         {"GeoJSON warning! Only 0 points parsed out of 2 for polygon of feature ID = A",
          "GeoJSON warning! Malformed polygon data for feature ID = A, skipping",
          "GeoJSON warning! Empty polygon for feature ID = A, skipping"}},
        {"polygon coordinates that are not an array",
         featureA(R"({"type":"Polygon","coordinates":"x"})"),
         {},
         {"GeoJSON warning! Empty polygon array for feature ID = A, skipping",
          "GeoJSON warning! Empty polygon for feature ID = A, skipping"}},
        {"multi-polygon coordinates missing",
         featureA(R"({"type":"MultiPolygon"})"),
         {},
         {"GeoJSON warning! Empty multi-polygon array for feature ID = A, skipping",
          "GeoJSON warning! Empty polygon for feature ID = A, skipping"}},
        {"a multi-polygon element that is not an array",
         featureA(R"({"type":"MultiPolygon","coordinates":[5,[[[0,0],[1,1],[0,0]]]]})"),
         {"A"},
         {"GeoJSON warning! Empty polygon array for feature ID = A, skipping"}},
        {"an outer ring that is not an array",
         featureA(R"({"type":"Polygon","coordinates":[7,{}]})"),
         {},
         {"GeoJSON warning! Empty polygon coordinates for feature ID = A, skipping",
          "GeoJSON warning! Malformed polygon data for feature ID = A, skipping",
          "GeoJSON warning! Empty polygon coordinates for feature ID = A, skipping",
          "GeoJSON warning! Malformed polygon data for feature ID = A, skipping",
          "GeoJSON warning! Empty polygon for feature ID = A, skipping"}},
        {"unusable positions",
         featureA(R"({"type":"Polygon","coordinates":[[[0,0],[1],["a",2],[3,4,5]]]})"),
         {"A"},
         {"GeoJSON warning! Only 2 points parsed out of 4 for polygon of feature ID = A"}},
    };
    for (const Case& c : cases) {
        Read read = readGeoJSON(c.text);
        // Even the documents that yield no shapes must give a topobase, for null is kept for text
        // that is no JSON object. The assertion is fatal because the shapes are read from it next.
        ASSERT_TRUE(read.topobase) << c.what;
        std::vector<std::string> identifiers;
        NSmartPtr<NArray> keys = read.topobase->shapes()->allKeys();
        for (uint64_t i = 0; i < keys->count(); ++i)
            identifiers.push_back(utf8(NQueryClass<NString>(keys->objectAtIndexNR(i))));
        // The order in which the dictionary lists its keys is not relied upon, so both sides are
        // compared sorted.
        std::sort(identifiers.begin(), identifiers.end());
        EXPECT_EQ(identifiers, c.identifiers) << c.what;
        EXPECT_EQ(read.lines, c.lines) << c.what;
    }
}

TEST(MapTopobase, ALaterFeatureWithTheSameIdentifierReplacesTheEarlierShape)
{
    Read read = readGeoJSON(R"({"type":"FeatureCollection","features":[)"
                            R"({"type":"Feature","id":"A","properties":{"name":"first"},)"
                            R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[1,1],[0,0]]]}},)"
                            R"({"type":"Feature","id":"A","properties":{"name":"second"},)"
                            R"("geometry":{"type":"Polygon","coordinates":[[[5,5],[6,6],[5,5]]]}}]})");
    ASSERT_TRUE(read.topobase);
    // Identifiers are the dictionary's keys, so the second "A" takes the place of the first and
    // does not add an entry. The name then tells which of the two features stayed.
    EXPECT_EQ(read.topobase->shapes()->count(), 1u);
    GrafonMapShape* shape = shapeFor(read.topobase, "A");
    ASSERT_TRUE(shape);
    EXPECT_EQ(utf8(shape->name()), "second");
    EXPECT_EQ(utf8(shape->identifier()), "A");
}

TEST(MapTopobase, RingsKeepTheirPositionsInOrderAndHolesFollowTheRings)
{
    // The first polygon has an outer ring and two further rings, the second an outer ring alone,
    // so both forms of the holes are met in one shape.
    Read read = readGeoJSON(featureA(R"({"type":"MultiPolygon","coordinates":[)"
                                     R"([[[0,0],[10,0],[10,10],[0,0]],[[1,1],[2,1],[1,1]],[[3,3],[4,3],[3,3]]],)"
                                     R"([[[20,-5],[30,5],[20,-5]]]]})"));
    ASSERT_TRUE(read.topobase);
    EXPECT_TRUE(read.lines.empty());
    GrafonMapShape* shape = shapeFor(read.topobase, "A");
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->polygons()->count(), 2u);

    GrafonMapContour* outer = polygonAt(shape, 0)->area();
    ASSERT_EQ(outer->count(), 4u); // the closing position stays
    const double positions[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        // Exact equality is right here: the whole degrees read from the text are the same doubles
        // as those in the table, and both go through the same projection.
        NPoint expected = GrafonMapTopobase::mercator(positions[i][0], positions[i][1]);
        EXPECT_EQ(outer->points()[i].x, expected.x) << i;
        EXPECT_EQ(outer->points()[i].y, expected.y) << i;
    }
    // A polygon's first ring becomes its area and the following ones its holes, so ring 1 of the
    // document is hole 0. The holes start at longitudes 1 and 3, so their first x is enough to
    // show that they were not swapped.
    NArray* holes = polygonAt(shape, 0)->holes();
    ASSERT_TRUE(holes);
    ASSERT_EQ(holes->count(), 2u);
    EXPECT_EQ(NQueryClass<GrafonMapContour>(holes->objectAtIndexNR(0))->points()[0].x,
              GrafonMapTopobase::mercator(1, 1).x);
    EXPECT_EQ(NQueryClass<GrafonMapContour>(holes->objectAtIndexNR(1))->points()[0].x,
              GrafonMapTopobase::mercator(3, 3).x);
    // Without holes the polygon gives null and not an empty array, so code that counts holes has
    // to test the pointer first.
    EXPECT_EQ(polygonAt(shape, 1)->holes(), nullptr);
}

TEST(MapTopobase, BoundsJoinTheOuterContoursAndLeaveOutHoles)
{
    // The first polygon's outer ring is empty, so the polygon is left out;
    // the hole reaches far beyond the outer rings.
    Read read = readGeoJSON(featureA(R"({"type":"MultiPolygon","coordinates":[[[]],)"
                                     R"([[[0,0],[10,0],[10,10],[0,0]],[[-50,-50],[50,50],[-50,-50]]],)"
                                     R"([[[20,-5],[30,5],[20,-5]]]]})"));
    ASSERT_TRUE(read.topobase);
    GrafonMapShape* shape = shapeFor(read.topobase, "A");
    ASSERT_TRUE(shape);
    // Three polygons were given and two remain, so an index into the shape's polygons need not be
    // the index in the document.
    ASSERT_EQ(shape->polygons()->count(), 2u);
    // These corners are no positions of the document but the extremes of both outer rings: west 0
    // and north 10 come from the first, east 30 and south -5 from the second. The projection grows
    // with longitude and with latitude, so the extremes in degrees are also those on the map. Had
    // the hole counted, west and south would both be -50.
    NPoint low = GrafonMapTopobase::mercator(0, -5), high = GrafonMapTopobase::mercator(30, 10);
    NRect bounds = shape->bounds();
    EXPECT_EQ(bounds.origin.x, low.x);
    EXPECT_EQ(bounds.origin.y, low.y);
    // The origin is a projected value taken over unchanged and can be compared exactly. The size
    // comes from a subtraction, so a few units of rounding in the last place are allowed.
    EXPECT_DOUBLE_EQ(bounds.size.width, high.x - low.x);
    EXPECT_DOUBLE_EQ(bounds.size.height, high.y - low.y);
}

// The reader's files in the tests' data.
std::string mapData(const std::string& name)
{
    return testsupport::readFile(std::string(GRAFON_MAP_DATA) + "/" + name);
}

std::vector<std::string> identifiersOf(GrafonMapTopobase* topobase)
{
    std::vector<std::string> identifiers;
    NSmartPtr<NArray> keys = topobase->shapes()->allKeys();
    for (uint64_t i = 0; i < keys->count(); ++i)
        identifiers.push_back(utf8(NQueryClass<NString>(keys->objectAtIndexNR(i))));
    // Strings are compared byte by byte, which for UTF-8 is also the order of the code points.
    // That is how Python's sorted() orders the identifiers this list is compared with.
    std::sort(identifiers.begin(), identifiers.end());
    return identifiers;
}

TEST(MapTopobase, AByteOrderMarkAndNumericIdentifiersReadAsPythonsJSONReadsThem)
{
    // Python reads each file (the mark through utf-8-sig) and writes the
    // identifiers: a string as it is, a number as its decimal text (a
    // whole one as an integer), nothing for true, false or a number that
    // is not finite.
    const std::string script = R"(import json, math, sys
def text(value):
    if isinstance(value, bool):
        return None
    if isinstance(value, str):
        return value
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float) and math.isfinite(value):
        return str(int(value)) if value == int(value) else repr(value)
    return None
for path in sys.stdin.read().split():
    with open(path, encoding='utf-8-sig') as f:
        features = json.load(f)['features']
    found = set()
    for feature in features:
        identifier = text(feature.get('id'))
        if identifier is None:
            identifier = text(feature['properties'].get('id'))
        if identifier is not None:
            found.add(identifier)
    print(' '.join(sorted(found)))
)";
    // The script prints one line for each path in the order given, and the loop below reads the
    // lines in that same order, so the two must stay in step.
    const char* const files[] = {"byte-order-mark.geojson", "numeric-identifiers.geojson"};
    // The script splits its input at white space, so neither the data directory nor a file name
    // may contain a space. The same goes for the identifiers, which come back as words on a line.
    std::istringstream python(testsupport::runPython(
        script, std::string(GRAFON_MAP_DATA) + "/" + files[0] + "\n" + GRAFON_MAP_DATA + "/" + files[1] + "\n"));
    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::string line;
        ASSERT_TRUE(std::getline(python, line));
        std::vector<std::string> expected;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            expected.push_back(word);
        // Guards against a comparison that proves nothing, such as an empty list on both sides
        // after the data file lost its features.
        ASSERT_GT(expected.size(), 1u);

        const std::string text = mapData(file);
        // The string is made from the file's raw bytes with an explicit length, so a byte order
        // mark reaches the string and the reader as part of the input. Checking the string first
        // tells a failed decoding from a failed read.
        NSmartPtr<NString> string = NString::stringWithBytes(reinterpret_cast<const unsigned char*>(text.data()),
                                                             text.size(), NUTF8StringEncoding);
        ASSERT_TRUE(string);
        Read read;
        read.lines = loggedLines([&] { read.topobase = GrafonMapTopobase::topobaseWithGeoJSONString(string); });
        ASSERT_TRUE(read.topobase);
        EXPECT_EQ(identifiersOf(read.topobase), expected);
    }
    // A line left over would mean that the script's output and the files had gone out of step, and
    // that earlier comparisons may have used the wrong line.
    std::string extra;
    EXPECT_FALSE(std::getline(python, extra)) << "one line a file";
}

TEST(MapTopobase, RingsWithoutAUsablePositionAreLeftOut)
{
    Read read = readGeoJSON(mapData("empty-rings.geojson"));
    ASSERT_TRUE(read.topobase);
    // The whole list is compared, so a feature that should have lost all its rings would show up
    // here as an extra identifier.
    EXPECT_EQ(identifiersOf(read.topobase),
              (std::vector<std::string>{"empty-hole", "one-good-polygon", "one-point", "unusable-hole"}));
    // A hole whose positions are unusable is dropped and its polygon stays, while a hole beside an
    // empty one survives. An outer ring with a single usable position is kept as a contour of one
    // point: being non-empty is enough, and no least number of corners is asked for.
    struct Case {
        const char* identifier;
        uint64_t outerPoints; // of the one polygon left
        uint64_t holes;
    } cases[] = {
        {"empty-hole", 5, 1},
        {"unusable-hole", 5, 0},
        {"one-good-polygon", 5, 1},
        {"one-point", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        GrafonMapShape* shape = shapeFor(read.topobase, c.identifier);
        ASSERT_TRUE(shape);
        ASSERT_EQ(shape->polygons()->count(), 1u);
        GrafonMapPolygon* polygon = polygonAt(shape, 0);
        EXPECT_EQ(polygon->area()->count(), c.outerPoints);
        // The holes may be null, which counts as none here.
        EXPECT_EQ(polygon->holes() ? polygon->holes()->count() : 0, c.holes);
        for (uint64_t i = 0; i < c.holes; ++i)
            EXPECT_EQ(NQueryClass<GrafonMapContour>(polygon->holes()->objectAtIndexNR(i))->count(), 4u);
    }
}

TEST(MapTopobase, ProjectionMatchesPythonsMathWithTheShortenedDegreeFactor)
{
    // The origin, two opposite corners of the range, ordinary places on both sides of the equator
    // and of the zero meridian, and two latitudes near the poles, where the projection is
    // steepest.
    const std::vector<std::pair<double, double>> positions = {
        {0, 0}, {180, 90}, {-180, -90}, {2.35, 48.85}, {-74.0, 40.7}, {151.2, -33.9}, {12.5, 89.99}, {-0.1, -85.6}};
    std::string input;
    for (const auto& [longitude, latitude] : positions) {
        char line[80];
        // Seventeen significant digits bring a double through text unchanged, so Python computes
        // from exactly the same inputs. Two such numbers take at most 24 characters each and fit
        // the buffer.
        snprintf(line, sizeof(line), "%.17g %.17g\n", longitude, latitude);
        input += line;
    }
    std::string script = "import math, sys\n"
                         "for line in sys.stdin:\n"
                         "    lon, lat = map(float, line.split())\n"
                         "    print(repr(lon * 0.017453), repr(math.log(math.tan(lat * 0.017453 * 0.5 + "
                         "0.7853981633974483))))\n";
    // Python's repr gives digits that read back as the same double, so strtod below restores its
    // results exactly. What tolerance the comparison has is left for differences between the two
    // calculations.
    std::istringstream output(testsupport::runPython(script, input));
    for (const auto& [longitude, latitude] : positions) {
        std::string x, y;
        ASSERT_TRUE(output >> x >> y);
        NPoint point = GrafonMapTopobase::mercator(longitude, latitude);
        EXPECT_DOUBLE_EQ(point.x, strtod(x.c_str(), nullptr)) << longitude;
        EXPECT_DOUBLE_EQ(point.y, strtod(y.c_str(), nullptr)) << latitude;
    }
    // The shortened factor keeps the poles finite. At latitude 90 the angle is 90 * 0.017453 * 0.5
    // + 0.785398 = 1.570783, just under half of pi (1.570796), so the tangent is large but finite
    // and its logarithm is about 11.238. The exact factor would put the pole at the tangent's
    // singularity.
    EXPECT_NEAR(GrafonMapTopobase::mercator(0, 90).y, 11.2380705005, 1e-10);
    EXPECT_NEAR(GrafonMapTopobase::mercator(0, -90).y, -11.2380705005, 1e-10);
    // The tangent of a quarter of pi need not come out as exactly 1 in doubles, so its logarithm
    // may miss zero by a tiny amount.
    EXPECT_NEAR(GrafonMapTopobase::mercator(0, 0).y, 0, 1e-15);
    // 180 * 0.017453 is 3.14154, slightly less than pi: the map's half width follows the shortened
    // factor too.
    EXPECT_DOUBLE_EQ(GrafonMapTopobase::mercator(180, 0).x, 3.14154);
}

TEST(MapTopobase, PositionsOutOfTheMapsRangeOrNotFiniteAreLeftOutWithTheCountWarning)
{
    // 1e400 reads as an infinite double; true is not a number.
    Read read = readGeoJSON(featureA(R"({"type":"Polygon","coordinates":[[[0,0],[10,91],[1e400,0],[0,-1e400],)"
                                     R"([0,-90.5],[5,true],[1e300,0],[361,0],[-180,-90],[360,90],[1,1]]]})"));
    ASSERT_TRUE(read.topobase);
    // The four kept are [0,0], [-180,-90], [360,90] and [1,1]. The limits themselves count as
    // inside: latitude 90 stays while 91 and -90.5 go, and longitude 360 stays while 361 goes.
    // 1e300 is finite but far out of range, so a test for finiteness alone would let it through.
    EXPECT_EQ(
        read.lines,
        std::vector<std::string>{"GeoJSON warning! Only 4 points parsed out of 11 for polygon of feature ID = A"});
    GrafonMapShape* shape = shapeFor(read.topobase, "A");
    ASSERT_TRUE(shape);
    GrafonMapContour* outer = polygonAt(shape, 0)->area();
    ASSERT_EQ(outer->count(), 4u);
    EXPECT_TRUE(allFinite(outer));
    // The kept positions close up: [-180,-90], ninth in the document, is now at index 1 and
    // [360,90] at index 2.
    EXPECT_EQ(outer->points()[1].x, GrafonMapTopobase::mercator(-180, -90).x);
    EXPECT_EQ(outer->points()[2].y, GrafonMapTopobase::mercator(360, 90).y);
    // One infinite coordinate would spoil the bounds of the whole shape. Here they run from
    // longitude -180 to 360 and from pole to pole, which is 9.42462 wide and about 22.476 high.
    NRect bounds = shape->bounds();
    EXPECT_TRUE(std::isfinite(bounds.origin.x) && std::isfinite(bounds.origin.y) && std::isfinite(bounds.size.width)
                && std::isfinite(bounds.size.height));
}

TEST(MapTopobase, AShapeIsAMarkerWithTheMarkerDefaults)
{
    // Built directly, without the reader, from an identifier, a null and an empty array, so the
    // values below owe nothing to a document.
    NSmartPtr<GrafonMapShape> shape =
        GrafonMapShape::shape(NString::stringWithUTF8String("FR"), nullptr, NMutableArray::mutableArray());
    GrafonMarker* marker = NQueryClass<GrafonMarker>(shape.get());
    // Fatal, since the marker is used next: a failed cast would give null and not the shape's own
    // address.
    ASSERT_EQ(marker, shape.get());
    EXPECT_EQ(marker->size(), 1);
    EXPECT_EQ(marker->selectionSize(), 0);
    EXPECT_EQ(marker->resolution(), 32u);
    // The plain size is 1, yet this getter gives 0 as long as no size was set on the marker, so
    // the two cannot stand in for each other.
    EXPECT_EQ(marker->getSize(nullptr), 0) << "nothing marked set";
    EXPECT_EQ(marker->getShape(nullptr), 0);
    EXPECT_EQ(marker->getBorderThickness(nullptr), 0);
}

} // namespace maptopobasetests
