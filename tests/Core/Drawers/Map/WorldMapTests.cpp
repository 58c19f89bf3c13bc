// The demo's world map as checked in: Python's json module reads it and
// finds a string identifier and a name on every feature; the map reader
// reads it without a warning into as many shapes, whose first and last
// projected points agree with what Python computes from the same text; and
// Python finds no ring of it that crosses itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "GrafonMapContour.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "NArray.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "TestSupport.h"

namespace worldmaptests {

// Python's reading: the feature count, then for the first ten features the
// identifier, the polygon count, the projected first point of the first
// outer ring and the projected last point of the last outer ring.
const char* const kPythonScript = R"(import json, math, sys
with open(sys.stdin.readline().strip(), encoding="utf-8") as f:
    world = json.load(f)
assert world['type'] == 'FeatureCollection'
features = world['features']
ids = set()
for feature in features:
    assert feature['type'] == 'Feature'
    assert isinstance(feature['id'], str) and feature['id'], feature
    assert isinstance(feature['properties']['name'], str) and feature['properties']['name'], feature
    assert feature['geometry']['type'] in ('Polygon', 'MultiPolygon')
    assert feature['id'] not in ids, feature['id']
    ids.add(feature['id'])
print(len(features))
def project(position):
    return (position[0] * 0.017453, math.log(math.tan(position[1] * 0.017453 * 0.5 + 0.7853981633974483)))
for feature in features[:10]:
    geometry = feature['geometry']
    polygons = [geometry['coordinates']] if geometry['type'] == 'Polygon' else geometry['coordinates']
    first = project(polygons[0][0][0])
    last = project(polygons[-1][0][-1])
    print(feature['id'], len(polygons), *(repr(v) for v in first + last))
)";

TEST(WorldMap, ReadsWithoutWarningsIntoTheShapesAndPointsPythonFinds)
{
    std::istringstream python(testsupport::runPython(kPythonScript, std::string(GRAFON_WORLD_GEOJSON) + "\n"));
    size_t featureCount = 0;
    ASSERT_TRUE(python >> featureCount);
    EXPECT_GT(featureCount, 150u);

    NSmartPtr<NString> text =
        NString::stringWithContentsOfFile(testsupport::str(GRAFON_WORLD_GEOJSON), NUTF8StringEncoding);
    ASSERT_TRUE(text);
    NSmartPtr<GrafonMapTopobase> topobase;
    std::string logged =
        testsupport::captureDebugOutput([&] { topobase = GrafonMapTopobase::topobaseWithGeoJSONString(text); });
    ASSERT_TRUE(topobase);
    EXPECT_EQ(logged, "");
    EXPECT_EQ(topobase->shapes()->count(), featureCount);
    EXPECT_TRUE(topobase->shapes()->objectForKey(testsupport::str("ATA")));

    int checked = 0;
    std::string identifier;
    uint64_t polygonCount = 0;
    std::string values[4];
    while (python >> identifier >> polygonCount >> values[0] >> values[1] >> values[2] >> values[3]) {
        GrafonMapShape* shape =
            NQueryClass<GrafonMapShape>(topobase->shapes()->objectForKey(testsupport::str(identifier)).get());
        ASSERT_TRUE(shape) << identifier;
        ASSERT_EQ(shape->polygons()->count(), polygonCount) << identifier;
        GrafonMapContour* first = NQueryClass<GrafonMapPolygon>(shape->polygons()->objectAtIndexNR(0))->area();
        GrafonMapContour* last =
            NQueryClass<GrafonMapPolygon>(shape->polygons()->objectAtIndexNR(polygonCount - 1))->area();
        ASSERT_GT(first->count(), 0u);
        ASSERT_GT(last->count(), 0u);
        const NPoint got[2] = {first->points().front(), last->points().back()};
        for (int i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, strtod(values[2 * i].c_str(), nullptr)) << identifier;
            EXPECT_DOUBLE_EQ(got[i].y, strtod(values[2 * i + 1].c_str(), nullptr)) << identifier;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 10);
}

// Python's check of every ring, in exact fractions of the file's numbers:
// closed, no position twice, no edge running the long way across the
// antimeridian, no two edges meeting but neighbours at their shared end,
// and no edge folding back over the one before it. A ring that crosses
// itself is cut into overlapping triangles when it is filled. Prints a
// line per faulty ring, then the count of rings.
const char* const kRingScript = R"(import json, sys
from fractions import Fraction
with open(sys.stdin.readline().strip(), encoding="utf-8") as f:
    world = json.load(f)
def orient(a, b, c):
    v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    return (v > 0) - (v < 0)
def on_segment(a, b, c):
    return min(a[0], b[0]) <= c[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= c[1] <= max(a[1], b[1])
def meet(p, q, r, s):
    o1, o2, o3, o4 = orient(p, q, r), orient(p, q, s), orient(r, s, p), orient(r, s, q)
    if o1 * o2 < 0 and o3 * o4 < 0:
        return True
    return ((o1 == 0 and on_segment(p, q, r)) or (o2 == 0 and on_segment(p, q, s))
            or (o3 == 0 and on_segment(r, s, p)) or (o4 == 0 and on_segment(r, s, q)))
def fault(ring):
    if len(ring) < 4 or ring[0] != ring[-1]:
        return 'not closed'
    points = [(Fraction(x), Fraction(y)) for x, y in ring]
    n = len(points) - 1
    if len(set(points[:-1])) != n:
        return 'a repeated position'
    for i in range(n):
        if abs(points[i + 1][0] - points[i][0]) > 180:
            return 'edge %d runs across the antimeridian' % i
    boxes = [(min(points[i][0], points[i + 1][0]), max(points[i][0], points[i + 1][0]),
              min(points[i][1], points[i + 1][1]), max(points[i][1], points[i + 1][1])) for i in range(n)]
    for i in range(n):
        # Neighbouring edges share an end: they only fault when one folds back over the other.
        nxt = (i + 1) % n
        if orient(points[i], points[i + 1], points[nxt + 1]) == 0 and on_segment(points[i], points[i + 1], points[nxt + 1]):
            return 'edges %d and %d fold back' % (i, nxt)
        for j in range(i + 2, n):
            if i == 0 and j == n - 1:
                continue
            a, b = boxes[i], boxes[j]
            if a[1] < b[0] or b[1] < a[0] or a[3] < b[2] or b[3] < a[2]:
                continue
            if meet(points[i], points[i + 1], points[j], points[j + 1]):
                return 'edges %d and %d meet' % (i, j)
    return None
rings = 0
for feature in world['features']:
    geometry = feature['geometry']
    polygons = [geometry['coordinates']] if geometry['type'] == 'Polygon' else geometry['coordinates']
    for p, polygon in enumerate(polygons):
        for r, ring in enumerate(polygon):
            rings += 1
            found = fault(ring)
            if found:
                print(feature['id'], p, r, found)
print('rings', rings)
)";

TEST(WorldMap, NoRingCrossesItselfOrRunsAcrossTheAntimeridian)
{
    const std::string python = testsupport::runPython(kRingScript, std::string(GRAFON_WORLD_GEOJSON) + "\n");
    const size_t last = python.rfind("rings ");
    ASSERT_NE(last, std::string::npos) << python;
    EXPECT_EQ(python.substr(0, last), "");
    EXPECT_GT(std::stoul(python.substr(last + 6)), 250u);
}

} // namespace worldmaptests
