// The demo's world map as checked in: Python's json module reads it and
// finds a string identifier and a name on every feature; the map reader
// reads it without a warning into as many shapes, whose first and last
// projected points agree with what Python computes from the same text.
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

} // namespace worldmaptests
