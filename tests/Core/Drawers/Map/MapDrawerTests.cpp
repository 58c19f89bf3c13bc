// The map drawer and its displayers on the recording back end: ear
// clipping (orientation, closing points, log lines, the world map's areas
// against Python's shoelace sums), hole bridging, the label centre, the fit
// into the frame and the zoom, and what an update hands its displayers and
// what they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonMapContour.h"
#include "GrafonMapDisplayer.h"
#include "GrafonMapDrawer.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonTooltip.h"
#include "GrafonUserInfo.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace mapdrawertests {

using testsupport::str;

// Order and orientation stay as given, and no closing point is added: a caller who wants a closed
// ring repeats the first point. The size passed to the factory only reserves room, as the count
// grows with addPoint. An empty list gives a contour without points, which triangulate reports
// differently from a null one.
NSmartPtr<GrafonMapContour> ring(const std::vector<NPoint>& points)
{
    NSmartPtr<GrafonMapContour> contour = GrafonMapContour::contourWithPointsCount(points.size());
    for (const NPoint& p : points)
        contour->addPoint(p);
    return contour;
}

// Runs the body and returns its debug output line by line. Each line loses its text up to and
// including the first space, so what stands in front of the message does not matter to the
// comparison; a line without a space is kept whole.
std::vector<std::string> loggedLines(const std::function<void()>& body)
{
    std::istringstream captured(testsupport::captureDebugOutput(body));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(captured, line)) {
        size_t space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return lines;
}

// Twice the signed area of triangle t of the model, from the given points.
double signedTriangle(const std::vector<NPoint>& points, const NGLModel* model, uint32_t t)
{
    // The indices are applied to the caller's points, which holds only while vertex v of the model
    // is point v of the contour. The result is positive for a counterclockwise triangle: (0, 0),
    // (1, 0), (0, 1) gives 1 x 1 - 0 x 0 = 1, an area of 0.5. Working on the double points instead
    // of the model's floats is what makes tolerances such as 1e-12 possible.
    const uint32_t* i = model->indices() + 3 * t;
    const NPoint& a = points[i[0]];
    const NPoint& b = points[i[1]];
    const NPoint& c = points[i[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

std::vector<uint32_t> indicesOf(const NGLModel* model)
{
    return std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount());
}

TEST(MapTriangulation, RingsGiveCounterclockwiseTrianglesAndAPositiveArea)
{
    struct Case {
        const char* name;
        std::vector<NPoint> points;
        // The count after a closing point has been dropped. A ring of n such vertices gives n - 2
        // triangles: the closed L has seven points, six vertices and four triangles.
        uint32_t vertices;
        uint32_t triangles;
        double area;
    };
    // Both square orientations expect the same positive area. The two near-closing cases enclose
    // the distance up to which a last point counts as a repeat of the first: 1e-7 is within it,
    // 2e-6 is beyond it.
    const Case cases[] = {
        {"square counterclockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 4, 2, 1},
        {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, 4, 2, 1},
        {"open square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4, 2, 4},
        {"closing point 1e-7 away is dropped", {{0, 0}, {1, 0}, {0, 1}, {1e-7, 0}}, 3, 1, 0.5 - 5e-8},
        {"closing point 2e-6 away in x stays", {{0, 0}, {1, 0}, {0, 1}, {2e-6, 0}}, 4, 2, 0.5 - 1e-6},
        // An L: one reflex corner, so the first ears are not the first vertices.
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}}, 6, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects a negative area, so an output left unwritten would show.
        double area = -1;
        NSmartPtr<GrafonMapContour> contour = ring(c.points);
        NSmartPtr<NGLModel> model = GrafonMapDrawer::triangulate(contour, area);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->vertexCount(), c.vertices);
        EXPECT_EQ(model->vertexComponents(), 4u);
        ASSERT_EQ(model->indexCount(), 3 * c.triangles);
        EXPECT_NEAR(area, c.area, 1e-12);
        double sum = 0;
        for (uint32_t t = 0; t < c.triangles; ++t) {
            // The point 2e-6 beside the first makes a sliver of no area.
            const double twice = signedTriangle(c.points, model, t);
            EXPECT_GE(twice, 0) << "triangle " << t;
            sum += twice / 2;
        }
        // The reported area and the triangles part ways when a nearly closing point is dropped.
        // The area still counts that point, (1 - 1e-7) / 2 = 0.5 - 5e-8, while the one triangle
        // left covers exactly 0.5. Elsewhere the two agree.
        EXPECT_NEAR(sum, c.vertices == 3 ? 0.5 : c.area, 1e-12);
        // The vertices keep the order of the ring even when it runs clockwise; orientation is
        // settled in the indices alone, and signedTriangle relies on that. Exact comparison is
        // right here, because the model holds the double coordinate rounded to float.
        for (uint32_t v = 0; v < model->vertexCount(); ++v) {
            EXPECT_EQ(model->vertices()[4 * v], float(c.points[v].x));
            EXPECT_EQ(model->vertices()[4 * v + 1], float(c.points[v].y));
            EXPECT_EQ(model->vertices()[4 * v + 3], 0.0f);
        }
    }
}

TEST(MapTriangulation, ALastTriangleTakesWorkingPositionsTwoOneZero)
{
    double area = 0;
    // Counterclockwise: the working ring is the reversed order, so working
    // positions 2, 1, 0 are contour points 0, 1, 2.
    NSmartPtr<NGLModel> ccw = GrafonMapDrawer::triangulate(ring({{0, 0}, {1, 0}, {0, 1}, {0, 0}}), area);
    ASSERT_TRUE(ccw);
    EXPECT_EQ(indicesOf(ccw), (std::vector<uint32_t>{0, 1, 2}));
    // A clockwise ring is worked in its own order, so positions 2, 1, 0 are also points 2, 1, 0.
    // Read in that sequence, (1, 0), (0, 1), (0, 0) turns counterclockwise. The area checked below
    // comes from this second call and is positive in spite of the ring's direction.
    NSmartPtr<NGLModel> cw = GrafonMapDrawer::triangulate(ring({{0, 0}, {0, 1}, {1, 0}, {0, 0}}), area);
    ASSERT_TRUE(cw);
    EXPECT_EQ(indicesOf(cw), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_DOUBLE_EQ(area, 0.5);
}

TEST(MapTriangulation, RingsThatAreNoPolygonLogWithTheCyrillicLetter)
{
    struct Case {
        const char* name;
        NSmartPtr<GrafonMapContour> contour;
        std::string line;
    };
    // The bytes D1 81 stand where a Latin c would be expected, so retyping the message with an
    // ordinary c breaks the match. The hex escape ends at the o, which is no hex digit. In the
    // last case the third point closes the ring and is dropped, leaving two points, too few for a
    // triangle.
    const Case cases[] = {
        {"no contour", nullptr, "Triangulation: no \xD1\x81ontour"},
        {"no points", ring({}), "Triangulation: no points in \xD1\x81ontour"},
        {"two points", ring({{0, 0}, {1, 1}}), "Triangulation: \xD1\x81ontour is not a polygon"},
        {"three points, one closing", ring({{0, 0}, {1, 1}, {0, 0}}), "Triangulation: \xD1\x81ontour is not a polygon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<NGLModel> model;
        double area = 0;
        const std::vector<std::string> lines =
            loggedLines([&] { model = GrafonMapDrawer::triangulate(c.contour, area); });
        EXPECT_FALSE(model);
        // A refused ring logs exactly one line, so an additional message is a failure too.
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST(MapTriangulation, SelfIntersectingRingsStillEndWithNMinusTwoTriangles)
{
    // Neither ring can be clipped in the regular way to the end: the bow tie's edges cross, and on
    // the straight line no corner has any area. The clipping must still finish, with 4 - 2 = 2
    // triangles for the first and 5 - 2 = 3 for the second.
    double area = 0;
    // A bow tie and a ring whose points all lie on one line.
    NSmartPtr<NGLModel> bowTie = GrafonMapDrawer::triangulate(ring({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), area);
    ASSERT_TRUE(bowTie);
    EXPECT_EQ(bowTie->indexCount(), 6u);
    NSmartPtr<NGLModel> line = GrafonMapDrawer::triangulate(ring({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), area);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->indexCount(), 9u);
    // This is the output of the latest call, the straight ring; the bow tie's value has been
    // overwritten.
    EXPECT_EQ(area, 0);
}

TEST(MapGeometry, HolesBridgeFromTheNearestPointOfTheRingSoFar)
{
    // The bridge starts at the ring point nearest to the hole's first point, here (8, 8). The
    // squared distance from (10, 10) is 8, against 68 from (10, 0) and from (0, 10).
    NSmartPtr<GrafonMapContour> outer = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    NSmartPtr<GrafonMapContour> first = ring({{8, 8}, {8, 9}, {9, 9}, {8, 8}});
    NSmartPtr<GrafonMapContour> second = ring({{7.6, 8.6}, {7, 8}, {7, 7}, {7.6, 8.6}});
    NSmartPtr<GrafonMapContour> once = GrafonMapDrawer::joinContourWithHole(outer, first);
    // Bridge from (10, 10), position 2: points 0..2, the hole, points 2..4.
    const std::vector<NPoint> expectedOnce{{0, 0}, {10, 0}, {10, 10}, {8, 8},  {8, 9},
                                           {9, 9}, {8, 8},  {10, 10}, {0, 10}, {0, 0}};
    ASSERT_EQ(once->count(), expectedOnce.size());
    for (size_t i = 0; i < expectedOnce.size(); ++i) {
        EXPECT_EQ(once->points()[i].x, expectedOnce[i].x) << i;
        EXPECT_EQ(once->points()[i].y, expectedOnce[i].y) << i;
    }
    // The second hole's first point is nearest to the first hole's (8, 9),
    // position 4 of the joined ring.
    NSmartPtr<GrafonMapContour> twice = GrafonMapDrawer::joinContourWithHole(once, second);
    // The one point beyond the two counts is the bridge point, which is passed again after the
    // hole. The squared distance from (7.6, 8.6) is 0.32 to (8, 9) but 0.52 to (8, 8), so position
    // 4 is the bridge, the hole takes 5 to 8, and (8, 9) returns at position 9.
    ASSERT_EQ(twice->count(), once->count() + second->count() + 1);
    EXPECT_EQ(twice->points()[4].x, 8);
    EXPECT_EQ(twice->points()[4].y, 9);
    EXPECT_EQ(twice->points()[5].x, 7.6);
    EXPECT_EQ(twice->points()[9].x, 8);
    EXPECT_EQ(twice->points()[9].y, 9);
    // The bridge point last in the ring: no tail.
    NSmartPtr<GrafonMapContour> open = ring({{0, 0}, {10, 0}, {10, 10}});
    // The bridge point (10, 10) is at the end, so nothing follows the hole and the bridge point is
    // not repeated: 3 + 2 = 5 points, not 6.
    NSmartPtr<GrafonMapContour> tail = GrafonMapDrawer::joinContourWithHole(open, ring({{9, 9}, {9, 8}}));
    EXPECT_EQ(tail->count(), 5u);
    // No hole, an empty hole or an empty ring: the ring itself.
    EXPECT_EQ(GrafonMapDrawer::joinContourWithHole(outer, nullptr).get(), outer.get());
    EXPECT_EQ(GrafonMapDrawer::joinContourWithHole(outer, ring({})).get(), outer.get());
    NSmartPtr<GrafonMapContour> empty = ring({});
    EXPECT_EQ(GrafonMapDrawer::joinContourWithHole(empty, first).get(), empty.get());

    // The square with its hole triangulates to its area less the hole's.
    double area = 0;
    // The hole runs clockwise inside a counterclockwise square, so its 0.5 counts negatively, and
    // the bridge is walked once each way and cancels out. Joining does not turn a hole round, so
    // the subtraction depends on these opposite directions.
    NSmartPtr<NGLModel> model = GrafonMapDrawer::triangulate(once, area);
    ASSERT_TRUE(model);
    EXPECT_NEAR(area, 100 - 0.5, 1e-12);
}

TEST(MapGeometry, TheCentreIgnoresThinSliversAndPrefersTheLargerIsland)
{
    // A fan from (0, 0): one wide triangle and slivers along the x axis.
    const float v[] = {0, 0, 0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 1, 0.001f, 0, 0, 1.1f, 0, 0, 0};
    const uint32_t i[] = {0, 1, 2, 0, 3, 4};
    NGLModelSettings settings;
    settings.vertexComponents = 4;
    settings.vertexSize = 4;
    NSmartPtr<NGLModel> fan = NGLModel::modelCopyingVerticesAndIndices(settings, v, 20, i, 6, false);
    // The expected point is the mean of the wide triangle's corners alone, (0 + 10 + 10) / 3 and
    // (0 + 0 + 10) / 3. The sliver's area is about 0.00055 against 50, yet merely weighting it by
    // area would move x by some 6.6e-5, well outside the tolerance of 1e-6.
    const NPoint centre = GrafonMapDrawer::calcCentroid(fan);
    EXPECT_NEAR(centre.x, 20.0 / 3, 1e-6);
    EXPECT_NEAR(centre.y, 10.0 / 3, 1e-6);
    EXPECT_EQ(GrafonMapDrawer::calcCentroid(nullptr).x, 0);

    struct Case {
        const char* name;
        // The side of a square centred on x = 100. The first island is 2 x 2 around x = 1, so a
        // side of 3 wins with 9 against 4, while a side of 2 ties and the earlier island keeps the
        // centre.
        double secondSide;
        double expectedX;
    };
    const Case cases[] = {{"second island larger", 3, 100}, {"equal areas: the first", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<NMutableArray> polygons = NMutableArray::mutableArray();
        polygons->addObject(GrafonMapPolygon::polygonWithArea(ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})));
        const double s = c.secondSide;
        polygons->addObject(GrafonMapPolygon::polygonWithArea(
            ring({{100 - s / 2, 0}, {100 + s / 2, 0}, {100 + s / 2, s}, {100 - s / 2, s}, {100 - s / 2, 0}})));
        // Filled by createPolygons with the centre of the chosen island, beside the one model per
        // polygon that it returns.
        NPoint got{0, 0};
        NSmartPtr<NArray> models = GrafonMapDrawer::createPolygons(polygons, str("x"), got);
        EXPECT_EQ(models->count(), 2u);
        EXPECT_NEAR(got.x, c.expectedX, 1e-9);
    }
}

// Python's reading of every shape of the world map: whether any of its
// rings crosses itself, the outer rings' absolute shoelace areas less
// their holes', and the sum over its polygons of the absolute shoelace
// area of all rings together (what joining the holes in leaves), in
// projected units.
const char* const kShoelaceScript = R"(import json, math, sys
with open(sys.stdin.readline().strip(), encoding="utf-8") as f:
    world = json.load(f)
def project(p):
    return (p[0] * 0.017453, math.log(math.tan(p[1] * 0.017453 * 0.5 + 0.7853981633974483)))
def shoelace(ring):
    return 0.5 * sum(ring[i - 1][0] * ring[i][1] - ring[i - 1][1] * ring[i][0] for i in range(len(ring)))
def turn(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
def crosses(ring):
    r = ring[:-1] if len(ring) > 1 and ring[0] == ring[-1] else ring
    n = len(r)
    for i in range(n):
        a, b = r[i], r[(i + 1) % n]
        for j in range(i + 2, n):
            if i == 0 and j == n - 1:
                continue
            c, d = r[j], r[(j + 1) % n]
            if turn(c, d, a) * turn(c, d, b) < 0 and turn(a, b, c) * turn(a, b, d) < 0:
                return True
    return False
for feature in world['features']:
    g = feature['geometry']
    polygons = [g['coordinates']] if g['type'] == 'Polygon' else g['coordinates']
    region = joined = 0.0
    crossing = False
    for polygon in polygons:
        rings = [[project(p) for p in ring] for ring in polygon]
        region += abs(shoelace(rings[0])) - sum(abs(shoelace(r)) for r in rings[1:])
        joined += abs(sum(shoelace(r) for r in rings))
        crossing = crossing or any(crosses(r) for r in rings)
    print(feature['id'], int(crossing), repr(region), repr(joined))
)";

// Ear clipping always splits a ring into triangles whose signed areas add
// up to the ring's; on a ring that does not cross itself they also cover
// it exactly, none turned over. The world map holds a few rings that
// cross themselves (Python names them): for those only the first holds.
TEST(MapTriangulation, EveryWorldShapeSplitsIntoItsShoelaceAreaAsPythonFindsIt)
{
    // The script reads the file's path from its first input line and prints four fields per shape:
    // id, crossing flag, region area and joined area. The areas are printed with repr, so reading
    // them back with strtod restores the same doubles.
    std::istringstream python(testsupport::runPython(kShoelaceScript, std::string(GRAFON_WORLD_GEOJSON) + "\n"));
    NSmartPtr<NString> text = NString::stringWithContentsOfFile(str(GRAFON_WORLD_GEOJSON), NUTF8StringEncoding);
    NSmartPtr<GrafonMapTopobase> topobase = GrafonMapTopobase::topobaseWithGeoJSONString(text);
    ASSERT_TRUE(topobase);
    std::string identifier, regionText, joinedText;
    int crossing = 0;
    int checked = 0, simple = 0;
    // Fields are split at white space, so an id has to be a single word. The loop ends at the
    // first line that does not parse, which the count after it would reveal.
    while (python >> identifier >> crossing >> regionText >> joinedText) {
        SCOPED_TRACE(identifier);
        GrafonMapShape* shape = NQueryClass<GrafonMapShape>(topobase->shapes()->objectForKey(str(identifier)).get());
        ASSERT_TRUE(shape);
        const double region = std::strtod(regionText.c_str(), nullptr);
        const double joined = std::strtod(joinedText.c_str(), nullptr);
        double signedSum = 0, absoluteSum = 0;
        for (uint64_t p = 0; p < shape->polygons()->count(); ++p) {
            GrafonMapPolygon* polygon = NQueryClass<GrafonMapPolygon>(shape->polygons()->objectAtIndexNR(p));
            NSmartPtr<GrafonMapContour> contour(polygon->area());
            // The list of holes may be null, hence the test before its count. Each hole is joined
            // to the result so far, so a later hole can bridge from an earlier one.
            for (uint64_t h = 0; polygon->holes() && h < polygon->holes()->count(); ++h)
                contour = GrafonMapDrawer::joinContourWithHole(
                    contour, NQueryClass<GrafonMapContour>(polygon->holes()->objectAtIndexNR(h)));
            double area = 0;
            NSmartPtr<NGLModel> model = GrafonMapDrawer::triangulate(contour, area);
            ASSERT_TRUE(model);
            // Holds for rings with joined holes too, as their repeated bridge points count as
            // vertices of their own.
            ASSERT_EQ(model->indexCount(), 3 * (model->vertexCount() - 2));
            for (uint32_t t = 0; t < model->indexCount() / 3; ++t) {
                // The points must come from the joined contour, since the indices refer to it and
                // not to the polygon's outer ring.
                const double twice = signedTriangle(contour->points(), model, t);
                signedSum += twice / 2;
                absoluteSum += std::fabs(twice) / 2;
            }
        }
        // The tolerance is relative because the areas of shapes differ widely in size. The joined
        // area is the right measure here, as holes enter it with the direction they have in the
        // file.
        EXPECT_NEAR(signedSum, joined, 1e-9 * joined);
        if (!crossing) {
            // Absolute areas add up to the region only if no triangle is turned over; one reversed
            // triangle would leave the signed sum intact but raise this one.
            EXPECT_NEAR(absoluteSum, region, 1e-9 * region);
            ++simple;
        }
        ++checked;
    }
    // Both readers have to find the same number of shapes, which also catches a script that
    // stopped early. The bound below keeps the stricter area check from being skipped for most of
    // the map.
    EXPECT_EQ(uint64_t(checked), topobase->shapes()->count());
    EXPECT_GT(simple, 150);
}

// ------------------------------------------------------------ fit and zoom

NRect rect(double x, double y, double w, double h) { return NRect{NPoint{x, y}, NSize{w, h}}; }

// The fourth component of 1 lets the transform's translation take effect; the vector is changed in
// place and returned.
NVector apply(const NTransform& t, double x, double y)
{
    NVector v{float(x), float(y), 0, 1};
    t.transform(v);
    return v;
}

TEST(MapFit, TheMapIsCentredInTheUnitSquareWithABorderMargin)
{
    struct Case {
        const char* name;
        NRect bounds;
        float thickness;
        NRect frame;
        // Where the bounds' corners go.
        double x0, y0, x1, y1;
    };
    // The first case's full extent in map units. Two units fill 400 pixels, so a border of 2
    // pixels is 0.01 units, and one on either side of the width 2 makes 2.02. The height 1 is
    // centred in the same extent, which leaves (S - 1) / 2 below it.
    const double S = 2.02;
    const Case cases[] = {
        {"2 x 1 in 400 x 400, border 2", rect(-1, 3, 2, 1), 2, rect(0, 0, 400, 400), 0.01 / S, (S - 1) / 2 / S,
         2.01 / S, (S + 1) / 2 / S},
        // Taller than the frame: the height fits, sx = 200 / 400.
        {"1 x 2 in 400 x 200, no border", rect(5, 5, 1, 2), 0, rect(0, 0, 400, 200), 0.5 - 0.125, 0, 0.5 + 0.125, 1},
        // 1 x 1 in 100 x 100 with border 10: S = 1.2.
        {"square with border 10", rect(0, 0, 1, 1), 10, rect(0, 0, 100, 100), 0.1 / 1.2, 0.1 / 1.2, 1.1 / 1.2,
         1.1 / 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NTransform t = GrafonMapDrawer::calcMapTransform(c.bounds, c.thickness, c.frame);
        const NVector a = apply(t, c.bounds.origin.x, c.bounds.origin.y);
        const NVector b = apply(t, c.bounds.origin.x + c.bounds.size.width, c.bounds.origin.y + c.bounds.size.height);
        EXPECT_NEAR(a.x, c.x0, 1e-6);
        EXPECT_NEAR(a.y, c.y0, 1e-6);
        EXPECT_NEAR(b.x, c.x1, 1e-6);
        EXPECT_NEAR(b.y, c.y1, 1e-6);
    }
}

TEST(MapFit, BoundsOrAFrameWithoutExtentLeaveTheTransformAsItIs)
{
    // One zero dimension is enough, in the bounds or in the frame, as a scale would need a
    // division by it. The result is then a default-constructed transform, compared element by
    // element.
    const NRect cases[][2] = {
        {rect(0, 0, 2, 0), rect(0, 0, 400, 400)},
        {rect(0, 0, 0, 0), rect(0, 0, 400, 400)},
        {rect(0, 0, 2, 1), rect(0, 0, 400, 0)},
    };
    for (const auto& c : cases) {
        const NTransform t = GrafonMapDrawer::calcMapTransform(c[0], 2, c[1]);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(t.m[i], NTransform().m[i]) << i;
    }
}

// ------------------------------------------------------------ the drawer on a chart

struct Region {
    const char* id;
    std::vector<std::vector<NPoint>> rings; // one polygon per ring
    uint8_t r, g, b;
};

// Each ring becomes a polygon of its own without holes, so a region with two rings is two islands.
// The id serves for both text arguments of the shape, and log lines about the shape show it.
NSmartPtr<GrafonMapShape> shapeOf(const Region& region)
{
    NSmartPtr<NMutableArray> polygons = NMutableArray::mutableArray();
    for (const std::vector<NPoint>& points : region.rings)
        polygons->addObject(GrafonMapPolygon::polygonWithArea(ring(points)));
    return GrafonMapShape::shape(str(region.id), str(region.id), polygons);
}

// A closed ring of five points, counterclockwise from its lower left corner when y points up. Its
// centre is (x + side / 2, y + side / 2).
std::vector<NPoint> square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// A chart with one map series and one point per region, in the order given, so region k has
// displayer k as long as each point carries a shape. Construction does not update anything: tests
// may change the series first and then call run(), and call it again to apply later changes.
struct MapChart {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonMapSeries> series;
    NSmartPtr<GrafonMapDrawer> drawer;

    explicit MapChart(const std::vector<Region>& regions)
    {
        // The engine's fill effect (4) beside the chart's.
        NGLMetalShaderCreator().createShaders(h.manager->shaderRepo());
        series = GrafonMapSeries::mapSeries();
        h.chart->addSeries(series);
        for (const Region& region : regions) {
            // The region's shape travels as the state's marker and its fill as the state's brush;
            // the value is the same for each region and plays no part in the tests.
            NSmartPtr<GrafonPointState> state = GrafonPointState::pointStateWithValue(1);
            state->setMarker(shapeOf(region));
            state->setBrush(drawertest::solidBrush(region.r, region.g, region.b));
            series->addPoint(GrafonPoint::pointWithState(state));
        }
        drawer = h.drawerFor<GrafonMapDrawer>(series);
    }
    void run()
    {
        h.update();
        h.frame();
    }
    GrafonMapDisplayer* displayer(uint64_t k) const
    {
        return NQueryClass<GrafonMapDisplayer>(drawer->subObjectsNonatomic()->objectAtIndexNR(k));
    }
    // What the displayer draws on a 200 x 100 viewport.
    std::vector<drawertest::Draw> draw(GrafonMapDisplayer* displayer, float transition = 1, bool picking = false)
    {
        const NRect viewport{{0, 0}, {200, 100}};
        // One record goes to both prepare and render, so the two steps see the same transition.
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        record->transition = transition;
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), NTransform(), NTransform(), viewport, viewport, 0, false, picking, 1, NPoint{0, 0});
        prepare->userInfo = record;
        displayer->prepare(prepare);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        // Cleared after prepare and right before render, so the result holds this displayer's own
        // draws and nothing left from earlier frames.
        h.recording->clearDraws();
        displayer->render(info);
        std::vector<drawertest::Draw> draws;
        for (const gltest::RecordedDraw& recorded : h.recording->draws()) {
            drawertest::Draw d;
            d.effectKey = h.effectKeyOf(recorded.program);
            d.primitive = recorded.primitive;
            d.count = recorded.count;
            d.uniforms = recorded.uniforms;
            draws.push_back(std::move(d));
        }
        return draws;
    }
};

TEST(MapDrawer, EveryShapedPointGetsADisplayerWithItsModelsAndColours)
{
    MapChart map({{"a", {square(10, 10, 2)}, 255, 0, 0},
                  {"b", {square(14, 10, 1), square(20, 10, 1)}, 0, 255, 0},
                  {"c", {square(12, 15, 3)}, 0, 0, 255}});
    // A point without a map shape takes no position.
    map.series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(3)));
    map.run();
    ASSERT_EQ(map.drawer->subObjectsNonatomic()->count(), 3u);
    // Region b has two rings and therefore two polygon models and two borders, but still a single
    // displayer.
    const uint64_t polygons[] = {1, 2, 1};
    for (uint64_t k = 0; k < 3; ++k) {
        GrafonMapDisplayer* displayer = map.displayer(k);
        ASSERT_TRUE(displayer);
        EXPECT_EQ(displayer->polygonsNonatomic()->count(), polygons[k]);
        EXPECT_EQ(displayer->bordersNonatomic()->count(), polygons[k]);
        EXPECT_EQ(displayer->pointNonatomic(), drawertest::pointOf(map.series, k));
        EXPECT_EQ(drawertest::pointOf(map.series, k)->key(), k);
    }
    EXPECT_FLOAT_EQ(map.displayer(1)->colorNonatomic()[1], 1.0f);
    EXPECT_NEAR(map.displayer(0)->centre().x, 11, 1e-9);
    EXPECT_NEAR(map.displayer(2)->centre().y, 16.5, 1e-9);
    // The union over the regions: x runs from 10 (a) to 21 (b's second island), y from 10 to 18
    // (the top of c), which gives 11 x 8.
    const NRect bounds = map.drawer->mapBounds();
    EXPECT_DOUBLE_EQ(bounds.origin.x, 10);
    EXPECT_DOUBLE_EQ(bounds.origin.y, 10);
    EXPECT_DOUBLE_EQ(bounds.size.width, 11);
    EXPECT_DOUBLE_EQ(bounds.size.height, 8);

    // A second update reuses the pool by position.
    GrafonMapDisplayer* first = map.displayer(0);
    map.run();
    EXPECT_EQ(map.displayer(0), first);
    EXPECT_EQ(map.drawer->displayerPool()->count(), 3u);
}

TEST(MapDrawer, ShapesWithoutPointsDoNotStretchTheMapToTheOrigin)
{
    MapChart map(
        {{"a", {square(10, 10, 2)}, 255, 0, 0}, {"empty", {{}}, 0, 255, 0}, {"b", {square(20, 12, 2)}, 0, 0, 255}});
    std::vector<std::string> lines = loggedLines([&] { map.run(); });
    // Squares a and b span 10 to 22 in x and 10 to 14 in y. Had the empty ring counted as a point
    // at (0, 0), the origin would move there and the size become 22 x 14.
    const NRect bounds = map.drawer->mapBounds();
    EXPECT_DOUBLE_EQ(bounds.origin.x, 10);
    EXPECT_DOUBLE_EQ(bounds.origin.y, 10);
    EXPECT_DOUBLE_EQ(bounds.size.width, 12);
    EXPECT_DOUBLE_EQ(bounds.size.height, 4);
    // The empty shape is still a region, with nothing to draw.
    ASSERT_EQ(map.drawer->subObjectsNonatomic()->count(), 3u);
    EXPECT_EQ(map.displayer(1)->polygonsNonatomic()->count(), 0u);
    EXPECT_EQ(map.displayer(1)->bordersNonatomic()->count(), 0u);
    // The first line comes from the triangulation, the second names the shape it belonged to. Both
    // are logged once for the single empty ring, and the two squares log nothing.
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{"Triangulation: no points in \xD1\x81ontour", "Bad shape skipped for <empty>"}));
}

TEST(MapDrawer, RingsOfFewerThanTwoPointsGetNoBorder)
{
    // The single-point ring gives neither a triangle model nor a border, but the square beside it
    // in the same region still gets both.
    MapChart map({{"dot", {{{5, 5}}, square(0, 0, 1)}, 255, 0, 0}});
    std::vector<std::string> lines = loggedLines([&] { map.run(); });
    GrafonMapDisplayer* displayer = map.displayer(0);
    ASSERT_TRUE(displayer);
    EXPECT_EQ(displayer->bordersNonatomic()->count(), 1u);
    EXPECT_EQ(displayer->polygonsNonatomic()->count(), 1u);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{"Triangulation: \xD1\x81ontour is not a polygon", "Bad shape skipped for <dot>"}));
    EXPECT_FALSE(GrafonMapDrawer::createBorder(ring({{1, 1}})));
    EXPECT_FALSE(GrafonMapDrawer::createBorder(ring({})));
    EXPECT_FALSE(GrafonMapDrawer::createBorder(nullptr));
    NSmartPtr<NGLModel> two = GrafonMapDrawer::createBorder(ring({{1, 1}, {2, 2}}));
    ASSERT_TRUE(two);
    // Closed strip of n points: 2n + 6 vertices.
    EXPECT_EQ(two->vertexCount(), 10u);
}

TEST(MapDrawer, HighlightingRegionKHighlightsDisplayerK)
{
    MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0},
                  {"b", {square(2, 0, 1)}, 0, 255, 0},
                  {"c", {square(4, 0, 1)}, 0, 0, 255}});
    map.run();
    // Region 2 comes first and region 1 after it on the same chart, so the second round also
    // checks that displayer 2 has let go of its highlighter.
    for (uint64_t k : {2u, 1u}) {
        SCOPED_TRACE(k);
        GrafonPoint* point = drawertest::pointOf(map.series, k);
        GrafonPointHighlighter* highlighter = point->highlighter();
        ASSERT_TRUE(highlighter);
        // The model index of the address is the displayer's position, which is how the drawer
        // finds the region to highlight.
        EXPECT_EQ(highlighter->address().modelIndex, int64_t(k));
        EXPECT_EQ(highlighter->address().firstIndex, 0);
        map.drawer->addPointHighlighter(highlighter);
        map.h.frame();
        for (uint64_t j = 0; j < 3; ++j)
            EXPECT_EQ(map.displayer(j)->highlighterNonatomic() == highlighter, j == k) << j;
    }
}

TEST(MapDrawer, TooltipOriginsHangUnderTheirRegionsDisplayerAtItsCentre)
{
    MapChart map({{"a", {square(0, 0, 2)}, 255, 0, 0}, {"b", {square(4, 0, 2)}, 0, 255, 0}});
    for (uint64_t k = 0; k < 2; ++k) {
        GrafonPoint* point = drawertest::pointOf(map.series, k);
        ASSERT_TRUE(point->testControlPoint());
        // The tooltips are attached before the first update, so the run below has to place their
        // origins on displayers it has only just created.
        NSmartPtr<GrafonTooltip> tooltip = NNew<GrafonTooltip>();
        tooltip->setRenderManager(map.h.manager);
        point->highlighter()->setTooltip(tooltip);
    }
    map.run();
    for (uint64_t k = 0; k < 2; ++k) {
        GrafonTooltip* tooltip = drawertest::pointOf(map.series, k)->highlighter()->tooltip();
        ASSERT_TRUE(tooltip && tooltip->origin());
        EXPECT_EQ(tooltip->origin()->parent().get(), map.displayer(k)) << k;
        // Squares of side 2 at x = 0 and x = 4 have their centres at 1 and 5, that is 1 + 4k.
        EXPECT_NEAR(drawertest::pointOf(map.series, k)->highlighter()->newTooltipAnchor.x, 1 + 4.0 * k, 1e-6);
    }
}

TEST(MapDrawer, ZoomToRectFitsTheRectangleAndKeepsTheViewForOneWithoutExtent)
{
    MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0}, {"b", {square(3, 0, 1)}, 0, 255, 0}});
    GrafonRotateRenderTree* tree = map.h.chart->viewport();
    // No shape drawn yet: refused.
    EXPECT_FALSE(map.drawer->zoomToRect(rect(0, 0, 1, 1), 0, 0));
    map.run();
    map.h.chart->setFrame(rect(0, 0, 100, 100));
    tree->setFrameNonatomic(rect(0, 0, 100, 100));
    // The limits have to leave room for the zoom of 2 expected below.
    tree->setMaxDirectionalZoom(NPoint{10, 10});
    tree->setMaxZoom(10);
    map.h.frame();
    const NRect bounds = map.drawer->mapBounds();
    ASSERT_DOUBLE_EQ(bounds.size.width, 4);

    struct Case {
        const char* name;
        NRect r;
        float zoom;
        double pivotX, pivotY;
    };
    // The map (4 x 1 in 100 x 100) spans the square; half its width zooms 2
    // about the half's centre: x = 1 / 4, y = 0.5.
    const Case cases[] = {
        {"the map's bounds", bounds, 1, 0.5, 0.5},
        {"the left half", rect(0, 0, 2, 1), 2, 0.25, 0.5},
        {"the right half", rect(2, 0, 2, 1), 2, 0.75, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one chart, so each zoom starts from the view the last one left. The
        // right half must end at 2 and not at 4: the target is absolute and does not multiply the
        // current zoom.
        EXPECT_TRUE(map.drawer->zoomToRect(c.r, 0, 0));
        for (int i = 0; i < 5; ++i)
            map.h.frame(1);
        EXPECT_NEAR(tree->directionalZoom().x, c.zoom, 1e-5);
        EXPECT_NEAR(tree->directionalZoom().y, c.zoom, 1e-5);
        EXPECT_NEAR(tree->pivot().x, c.pivotX, 1e-5);
        EXPECT_NEAR(tree->pivot().y, c.pivotY, 1e-5);
    }
    // A rectangle without extent has no fit: the view stays.
    map.drawer->zoomToRectInternal(rect(1, 1, 0, 0), bounds, 0, 0);
    map.drawer->zoomToRectInternal(rect(1, 1, 2, 0), bounds, 0, 0);
    map.h.frame(1);
    map.h.frame(1);
    EXPECT_NEAR(tree->directionalZoom().x, 2, 1e-5);
    EXPECT_NEAR(tree->pivot().x, 0.75, 1e-5);
}

TEST(MapDrawer, AZoomAskedBeforeTheFrameIsValidWaitsForTheLayout)
{
    MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0}, {"b", {square(3, 0, 1)}, 0, 255, 0}});
    GrafonRotateRenderTree* tree = map.h.chart->viewport();
    map.run();
    // An empty frame makes the chart's frame invalid, which is what holds the zoom back.
    map.h.chart->setFrame(rect(0, 0, 0, 0));
    ASSERT_FALSE(map.h.chart->isFrameValid());
    // Taken, with the map's bounds of now, but not carried out yet.
    EXPECT_TRUE(map.drawer->zoomToRect(rect(2, 0, 2, 1), 0, 0));
    for (int i = 0; i < 3; ++i)
        map.h.frame(1);
    EXPECT_NEAR(tree->directionalZoom().x, 1, 1e-6);

    // The frame and the limits are set before layout(), because that call carries out the waiting
    // zoom and needs both.
    map.h.chart->setFrame(rect(0, 0, 100, 100));
    tree->setMaxDirectionalZoom(NPoint{10, 10});
    tree->setMaxZoom(10);
    map.h.chart->layout();
    for (int i = 0; i < 5; ++i)
        map.h.frame(1);
    // The same result as for the right half with a valid frame: half the width gives 2, and its
    // centre is 3 / 4 of the map.
    EXPECT_NEAR(tree->directionalZoom().x, 2, 1e-5);
    EXPECT_NEAR(tree->pivot().x, 0.75, 1e-5);
}

// The colour a draw of the engine's fill effect was given. Its recorded
// program keeps values by location, and the effect's u_color shares
// location 0 (of the pixel stage) with u_mvpMatrix (of the vertex stage):
// the colour, set last, is what the recorder holds there.
std::vector<float> fillColorOf(const drawertest::Draw& draw)
{
    // The name is tried first, so the fallback applies only to a draw that has no value recorded
    // under it.
    std::vector<float> color = draw.uniform("u_color");
    if (color.empty())
        color = draw.uniform("u_mvpMatrix");
    return color;
}

TEST(MapDisplayer, BordersAreDrawnTwiceWithOppositeWidthsAndOnlyWhenThick)
{
    struct Case {
        float thickness;
        int borderDraws;
    };
    for (const Case c : {Case{0, 0}, Case{3, 2}}) {
        SCOPED_TRACE(c.thickness);
        MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0}});
        map.series->setBorderThickness(c.thickness);
        map.series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
        map.run();
        GrafonMapDisplayer* displayer = map.displayer(0);
        // Set directly on the displayer, so it enters the border width without a change to the
        // chart.
        displayer->setContentScaleNonatomic(2);
        const std::vector<drawertest::Draw> draws = map.draw(displayer);
        // The fill is one draw for the one polygon and comes first; a border adds two more, and a
        // thickness of 0 adds none.
        ASSERT_EQ(draws.size(), size_t(1 + c.borderDraws));
        EXPECT_EQ(draws[0].effectKey, 4);
        EXPECT_EQ(draws[0].primitive, 4);
        EXPECT_EQ(fillColorOf(draws[0]), (std::vector<float>{1, 0, 0, 1}));
        const std::vector<drawertest::Draw> borders(draws.begin() + 1, draws.end());
        // w = 3 x 2 x 0.5.
        for (int i = 0; i < c.borderDraws; ++i) {
            const float w = i == 0 ? 3 : -3;
            EXPECT_EQ(borders[i].primitive, 6);
            EXPECT_EQ(borders[i].uniform("u_width"), (std::vector<float>{w, 1, w, 1}));
            EXPECT_EQ(borders[i].uniform("u_color"), (std::vector<float>{0, 0, 1, 1}));
            // The 200 x 100 viewport of draw() at the content scale of 2.
            EXPECT_EQ(borders[i].uniform("u_pixelSize"), (std::vector<float>{400, 200}));
        }
    }
}

std::vector<float> fillAt(MapChart& map, GrafonMapDisplayer* displayer, float transition)
{
    // The draw is made for its effect on the displayer, whose fill colour is worked out for the
    // transition passed in; the recorded draws are dropped.
    map.draw(displayer, transition);
    float rgba[4];
    displayer->fillColorNonatomic(rgba);
    return std::vector<float>(rgba, rgba + 4);
}

TEST(MapDisplayer, TheFirstUpdateShowsTheNewColourAtOnceLaterOnesFade)
{
    MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0}});
    map.run();
    GrafonMapDisplayer* displayer = map.displayer(0);
    // Even at transition 0 the red is complete, as a displayer's first update has no earlier
    // colour to fade from.
    EXPECT_EQ(fillAt(map, displayer, 0), (std::vector<float>{1, 0, 0, 1}));

    GrafonPointState* state = drawertest::pointOf(map.series, 0)->state(0);
    state->setBrush(drawertest::solidBrush(0, 0, 255));
    map.run();
    // The old red remains at transition 0. A quarter of the way the mix is 0.75 x red + 0.25 x
    // blue, and at 1 only blue is left. These fractions are exact in binary, so the vectors can be
    // compared for equality.
    EXPECT_EQ(fillAt(map, displayer, 0), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(fillAt(map, displayer, 0.25f), (std::vector<float>{0.75f, 0, 0.25f, 1}));
    EXPECT_EQ(fillAt(map, displayer, 1), (std::vector<float>{0, 0, 1, 1}));
}

TEST(MapDisplayer, PickingDrawsThePolygonsInTheSelectionColourUnlessSelectionIsOff)
{
    for (bool selectable : {true, false}) {
        SCOPED_TRACE(selectable);
        MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0}});
        map.series->pointSelectionEnabled = selectable;
        map.series->setBorderThickness(2);
        map.run();
        GrafonMapDisplayer* displayer = map.displayer(0);
        const std::vector<drawertest::Draw> draws = map.draw(displayer, 1, true);
        // The series has a border, yet a picking pass draws the polygon alone.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].primitive, 4);
        const std::vector<float> color = fillColorOf(draws[0]);
        const std::vector<float> selection(displayer->selectionColorNonatomic(),
                                           displayer->selectionColorNonatomic() + 4);
        EXPECT_EQ(color, selection);
        // Switching selection off does not remove the draw; it makes the selection colour's alpha
        // 0.
        EXPECT_EQ(color[3] > 0, selectable);
    }
}

TEST(MapDisplayer, ARegionWithoutPolygonsDrawsOnlyItsBordersAndIsNeverPicked)
{
    // Its one ring has two points: a border but no triangle.
    MapChart map({{"line", {{{0, 0}, {1, 1}}}, 255, 0, 0}});
    map.series->setBorderThickness(2);
    map.series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
    // The ring's triangulation message is expected, so the output is captured here only to keep it
    // out of the test log.
    loggedLines([&] { map.run(); });
    GrafonMapDisplayer* displayer = map.displayer(0);
    ASSERT_EQ(displayer->polygonsNonatomic()->count(), 0u);
    const std::vector<drawertest::Draw> draws = map.draw(displayer);
    // The two passes of the border, with no fill before them. When picking, borders are left out
    // as well, so nothing remains to be drawn.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].effectKey, 60);
    EXPECT_EQ(draws[1].effectKey, 60);
    EXPECT_TRUE(map.draw(displayer, 1, true).empty());
}

TEST(MapDisplayer, AHighlightMovesTheFillTowardsItsColourButNotTheBorder)
{
    MapChart map({{"a", {square(0, 0, 1)}, 255, 0, 0}});
    map.series->setBorderThickness(2);
    map.series->setBorderBrush(drawertest::solidBrush(0, 0, 255));
    map.run();
    GrafonPointHighlighter* highlighter = drawertest::pointOf(map.series, 0)->highlighter();
    ASSERT_TRUE(highlighter);
    map.drawer->addPointHighlighter(highlighter);
    // The highlighter reaches its displayer only with a frame, so one is run before the displayer
    // is asked for it.
    map.h.frame();
    GrafonMapDisplayer* displayer = map.displayer(0);
    ASSERT_EQ(displayer->highlighterNonatomic(), highlighter);
    // The highlighter's animated values, as its animation leaves them (a
    // highlight that has run back to 0 lets go of its displayer).
    const struct {
        float t;
        std::vector<float> fill;
    } cases[] = {{1, {1, 1, 1, 1}}, {0.5f, {1, 0.5f, 0.5f, 1}}, {0.25f, {1, 0.25f, 0.25f, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // The fill goes from its own colour towards the highlight's by t. From red to white at
        // 0.25 the red stays 1, and green and blue rise to 0.25.
        highlighter->setValueForProp(NNumber::numberWithFloat(c.t), GrafonPointHighlighterColorTransitionPropKey);
        highlighter->setValueForProp(NColor::colorWithRGBA(255, 255, 255, 255), GrafonPointHighlighterColorPropKey);
        // Checked again after the values were set, because a displayer without its highlighter
        // would draw plain red and hide the reason.
        ASSERT_EQ(displayer->highlighterNonatomic(), highlighter);
        const std::vector<drawertest::Draw> draws = map.draw(displayer);
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(fillColorOf(draws[0]), c.fill);
        // The border stays pure blue for each t; only the fill is mixed.
        EXPECT_EQ(draws[1].uniform("u_color"), (std::vector<float>{0, 0, 1, 1}));
    }
}

} // namespace mapdrawertests
