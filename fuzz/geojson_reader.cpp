// GeoJSON map text from outside, read as UTF-8 into map shapes. Whatever the
// text, every shape kept sits under its own identifier with at least one
// polygon, every contour holds a point, and every point and bound is finite
// and inside the projected map: the reader leaves out what it cannot show.
#include <fcntl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "GrafonMapContour.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "NArray.h"
#include "NDebug.h"
#include "NMutableDictionary.h"
#include "NString.h"

namespace {

// x of a longitude of one turn, y of a pole, and a little room for rounding.
constexpr double kMaxX = 360 * 0.017453 + 1e-9;
constexpr double kMaxY = 11.2380705006;
// The far edges are origin + size, which may round below the largest point.
constexpr double kEdgeSlack = 1e-12;

void checkContour(GrafonMapContour* contour, const NRect* bounds)
{
    NAssert(contour, "fuzz: a polygon without an outer contour");
    NAssert(contour->count() > 0, "fuzz: a contour without points");
    for (const NPoint& point : contour->points()) {
        NAssert(std::isfinite(point.x) && std::isfinite(point.y), "fuzz: a point that is not finite");
        NAssert(std::fabs(point.x) <= kMaxX && std::fabs(point.y) <= kMaxY, "fuzz: a point beyond the map");
        if (bounds)
            NAssert(point.x >= bounds->origin.x && point.x <= bounds->origin.x + bounds->size.width + kEdgeSlack
                        && point.y >= bounds->origin.y
                        && point.y <= bounds->origin.y + bounds->size.height + kEdgeSlack,
                    "fuzz: an outer point outside the shape's bounds");
    }
}

} // namespace

// Every feature of a text may log a warning; the lines would only slow the
// run down, so the debug output goes nowhere (crashes still report on
// standard error).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSetDebugOutputFileDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSmartPtr<NString> text = NString::stringWithBytes(data, size, NUTF8StringEncoding);
    if (!text)
        return 0;
    NSmartPtr<GrafonMapTopobase> topobase = GrafonMapTopobase::topobaseWithGeoJSONString(text);
    if (!topobase)
        return 0;
    NSmartPtr<NArray> keys = topobase->shapes()->allKeys();
    for (uint64_t i = 0; i < keys->count(); ++i) {
        NObject* key = keys->objectAtIndexNR(i);
        GrafonMapShape* shape = NQueryClass<GrafonMapShape>(topobase->shapes()->objectForKey(key).get());
        NAssert(shape && shape->identifier()->isEqual(key), "fuzz: a shape under another identifier");
        NAssert(shape->polygons() && shape->polygons()->count() > 0, "fuzz: a shape without polygons");
        NRect bounds = shape->bounds();
        NAssert(std::isfinite(bounds.origin.x) && std::isfinite(bounds.origin.y) && std::isfinite(bounds.size.width)
                    && std::isfinite(bounds.size.height) && bounds.size.width >= 0 && bounds.size.height >= 0,
                "fuzz: bounds that are not finite");
        for (uint64_t j = 0; j < shape->polygons()->count(); ++j) {
            GrafonMapPolygon* polygon = NQueryClass<GrafonMapPolygon>(shape->polygons()->objectAtIndexNR(j));
            NAssert(polygon, "fuzz: a polygon of another class");
            checkContour(polygon->area(), &bounds);
            NArray* holes = polygon->holes();
            NAssert(!holes || holes->count() > 0, "fuzz: an empty hole list");
            for (uint64_t k = 0; holes && k < holes->count(); ++k)
                checkContour(NQueryClass<GrafonMapContour>(holes->objectAtIndexNR(k)), nullptr);
        }
    }
    return 0;
}
