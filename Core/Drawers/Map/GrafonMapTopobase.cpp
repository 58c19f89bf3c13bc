/*
 * Turns the text of a GeoJSON document into map shapes stored by identifier. The static factory
 * parses the text and passes the root object to the constructor, which tries it as a collection
 * and then as a single feature. Both routes end in parseFeature, which collects the polygons of
 * one feature in a local list and stores a shape only once that list holds something. Below it,
 * parseMultiPolygon calls parsePolygon, and that calls parsePoints for each ring, where positions
 * are checked before they are projected. A failure is passed upwards as null or as an unchanged
 * list, so the caller decides how much else is dropped.
 */
#include "GrafonMapTopobase.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "GrafonMapContour.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "NArray.h"
#include "NDebug.h"
#include "NDictionary.h"
#include "NJSON.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(GrafonMapTopobase);

namespace {

constexpr double kDegreesFactor = 0.017453;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kLatitudeLimit = 90;
constexpr double kLongitudeLimit = 360;

// The warnings that name the feature alone.
void warnFeature(const char* format, NString* identifier) { NLogImpl(format, identifier); }

// A count for a "%d" directive, which reads an int.
int countForLog(uint64_t count) { return count > uint64_t(INT_MAX) ? INT_MAX : int(count); }

// The value of a JSON number (not true or false), or false.
bool numberValue(NObject* object, double* value)
{
    NNumber* number = NQueryClass<NNumber>(object);
    // Booleans can arrive as NNumber objects too, so the class test alone would let true pass as a
    // coordinate or an identifier.
    if (!number || number->type() == NNumberTypeBool)
        return false;
    *value = number->doubleValue();
    return true;
}

// A position the map can show: [longitude, latitude, ...] with both in range
// (which also leaves out what is not finite).
bool readPosition(NObject* element, double* longitude, double* latitude)
{
    NArray* position = NQueryClass<NArray>(element);
    if (!position || position->count() < 2)
        return false;
    // The longitude may already be written when the latitude turns out not to be a number, so
    // callers may use the two outputs only after a true result.
    if (!numberValue(position->objectAtIndexNR(0), longitude) || !numberValue(position->objectAtIndexNR(1), latitude))
        return false;
    // Keep the form "inside the limit": a NaN fails every such comparison and is refused, while a
    // test for "beyond the limit" would let it through.
    return std::fabs(*longitude) <= kLongitudeLimit && std::fabs(*latitude) <= kLatitudeLimit;
}

// An identifier: a string as it is, a number (not true or false) as its
// decimal text; null for anything else and for a number that is not
// finite.
NSmartPtr<NString> identifierValue(NObject* object)
{
    if (NString* string = NQueryClass<NString>(object))
        return string;
    NNumber* number = NQueryClass<NNumber>(object);
    if (!number || number->type() == NNumberTypeBool)
        return nullptr;
    char text[400]; // the longest: a double's integer digits, or its shortest form
    // Unsigned values take their own branch because the upper half of their 64-bit range does not
    // fit a signed one: 18446744073709551615 would otherwise print as -1.
    if (number->type() == NNumberTypeUInt32 || number->type() == NNumberTypeUInt64)
        return NString::stringWithFormat("%llu", (unsigned long long)number->uint64Value());
    if (NNumber::isIntegerType(number->type()))
        return NString::stringWithFormat("%lld", (long long)number->int64Value());
    // Without this step to_chars would write "-0", and the same identifier would get two different
    // keys.
    const double value = number->doubleValue() == 0 ? 0.0 : number->doubleValue(); // -0 reads as 0
    if (!std::isfinite(value))
        return nullptr;
    // A whole number in all its digits (1e20 is "100000000000000000000",
    // 12.0 is "12"), any other in its shortest form that reads back the same.
    std::to_chars_result written = value == std::trunc(value)
        ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0)
        : std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    if (written.ec != std::errc())
        return nullptr;
    // to_chars writes no terminating zero, so the length has to come from the end pointer it
    // returns.
    return NString::stringWithBytes(reinterpret_cast<const unsigned char*>(text), uint64_t(written.ptr - text),
                                    NUTF8StringEncoding);
}

constexpr NUniChar kByteOrderMark = 0xFEFF;

} // namespace

NSmartPtr<GrafonMapTopobase> GrafonMapTopobase::topobaseWithGeoJSONString(NString* text)
{
    // Files written with a byte-order mark start with it.
    NSmartPtr<NString> body = text;
    // The length is tested before the first character is read, so an empty text never reaches
    // charAtIndex. Only one mark is removed.
    if (text && text->length() > 0 && text->charAtIndex(0) == kByteOrderMark)
        body = text->substringFromIndex(1);
    NSmartPtr<NObject> root = NJSON::objectWithJSONString(body);
    NDictionary* dictionary = NQueryClass<NDictionary>(root.get());
    if (!dictionary)
        return nullptr;
    return NNew<GrafonMapTopobase>(dictionary);
}

NPoint GrafonMapTopobase::mercator(double longitude, double latitude)
{
    // At latitude 90 the angle is 90 x 0.017453 x 0.5 + 0.785398 = 1.570783, just under pi / 2
    // (1.570796), so the tangent is large but positive. At -90 it is about 0.000013, still above
    // zero, so the logarithm stays finite. Latitudes beyond the limit of readPosition could break
    // this.
    return NPoint{longitude * kDegreesFactor, std::log(std::tan(latitude * kDegreesFactor * 0.5 + kQuarterPi))};
}

GrafonMapTopobase::GrafonMapTopobase(NDictionary* root) : m_shapes(NMutableDictionary::mutableDictionary())
{
    // Both readers can be called without a choice between them: each returns at once unless "type"
    // matches its own name, and one string cannot match both.
    parseFeatureCollection(root);
    parseFeature(root);
}

GrafonMapTopobase::~GrafonMapTopobase() = default;

bool GrafonMapTopobase::isType(NDictionary* object, NString* name)
{
    if (!object || !name)
        return false;
    NSmartPtr<NString> type = object->objectForKey<NString>(NSTR("type"));
    return type && type->length() == name->length() && type->compare(name, NCaseInsensitiveSearch) == 0;
}

void GrafonMapTopobase::parseFeatureCollection(NDictionary* object)
{
    if (!isType(object, NSTR("FeatureCollection")))
        return;
    NSmartPtr<NArray> features = object->objectForKey<NArray>(NSTR("features"));
    if (!features)
        return;
    // An entry that is not an object becomes null here. isType answers false for null, so
    // parseFeature leaves such an entry out without a warning.
    for (uint64_t i = 0; i < features->count(); ++i)
        parseFeature(NQueryClass<NDictionary>(features->objectAtIndexNR(i)));
}

void GrafonMapTopobase::parseFeature(NDictionary* object)
{
    if (!isType(object, NSTR("Feature")))
        return;
    NSmartPtr<NString> identifier = identifierValue(object->objectForKey(NSTR("id")).get());
    NSmartPtr<NString> name;
    NSmartPtr<NDictionary> properties = object->objectForKey<NDictionary>(NSTR("properties"));
    if (properties) {
        name = properties->objectForKey<NString>(NSTR("name"));
        // The fallback also covers an "id" of an unusable kind: with "id" true and a "properties"
        // "id" of 7, the feature gets the key "7".
        if (!identifier)
            identifier = identifierValue(properties->objectForKey(NSTR("id")).get());
    }
    if (!identifier) {
        NLogImpl("GeoJSON warning! Feature without identifier, skipping");
        return;
    }
    // A missing name is the one gap that does not end the feature: its shape is stored with a null
    // name.
    if (!name)
        warnFeature("GeoJSON warning! No name for feature ID = %N", identifier);
    NSmartPtr<NDictionary> geometry = object->objectForKey<NDictionary>(NSTR("geometry"));
    if (!geometry) {
        warnFeature("GeoJSON warning! No geometry for feature ID = %N, skipping", identifier);
        return;
    }
    // Polygons gather here first, so a feature that is skipped further down leaves m_shapes
    // untouched, including the shape of an earlier feature with the same identifier.
    NSmartPtr<NMutableArray> polygons = NMutableArray::mutableArray();
    NSmartPtr<NArray> coordinates = geometry->objectForKey<NArray>(NSTR("coordinates"));
    if (isType(geometry, NSTR("Polygon"))) {
        parsePolygon(polygons, coordinates, identifier);
    } else if (isType(geometry, NSTR("MultiPolygon"))) {
        parseMultiPolygon(polygons, coordinates, identifier);
    } else {
        warnFeature("GeoJSON warning! No polygon data for feature ID = %N, skipping", identifier);
        return;
    }
    if (polygons->count() == 0) {
        warnFeature("GeoJSON warning! Empty polygon for feature ID = %N, skipping", identifier);
        return;
    }
    // Immutable copies: the reader's strings are mutable ones.
    NSmartPtr<NString> key = identifier->tCopy<NString>();
    NSmartPtr<NString> shapeName = name ? name->tCopy<NString>() : nullptr;
    m_shapes->setObjectForKey(GrafonMapShape::shape(key, shapeName, polygons), key);
}

void GrafonMapTopobase::parsePolygon(NMutableArray* polygons, NArray* rings, NString* identifier)
{
    if (!rings) {
        warnFeature("GeoJSON warning! Empty polygon array for feature ID = %N, skipping", identifier);
        return;
    }
    // Nothing is logged here. For a "Polygon" the empty list is reported by parseFeature; within a
    // "MultiPolygon" it goes unreported if another polygon was read.
    if (rings->count() == 0)
        return;
    NSmartPtr<GrafonMapContour> outer = parsePoints(NQueryClass<NArray>(rings->objectAtIndexNR(0)), identifier);
    // A bad outer ring does not end the method: the holes are still read so that their problems
    // are logged too, and the polygon is dropped at the end.
    if (!outer)
        warnFeature("GeoJSON warning! Malformed polygon data for feature ID = %N, skipping", identifier);
    // Stays null until the first usable hole, so a polygon without holes is created with null and
    // not with an empty list.
    NSmartPtr<NMutableArray> holes;
    for (uint64_t i = 1; i < rings->count(); ++i) {
        NSmartPtr<GrafonMapContour> hole = parsePoints(NQueryClass<NArray>(rings->objectAtIndexNR(i)), identifier);
        if (!hole) {
            warnFeature("GeoJSON warning! Malformed polygon data for feature ID = %N, skipping", identifier);
            continue;
        }
        if (!holes)
            holes = NMutableArray::mutableArray();
        holes->addObject(hole);
    }
    if (outer)
        polygons->addObject(GrafonMapPolygon::polygonWithAreaAndHoles(outer, holes));
}

void GrafonMapTopobase::parseMultiPolygon(NMutableArray* polygons, NArray* list, NString* identifier)
{
    if (!list) {
        warnFeature("GeoJSON warning! Empty multi-polygon array for feature ID = %N, skipping", identifier);
        return;
    }
    // An entry that is not an array reaches parsePolygon as null, which logs it and returns, and
    // the loop goes on with the next polygon.
    for (uint64_t i = 0; i < list->count(); ++i)
        parsePolygon(polygons, NQueryClass<NArray>(list->objectAtIndexNR(i)), identifier);
}

NSmartPtr<GrafonMapContour> GrafonMapTopobase::parsePoints(NArray* ring, NString* identifier)
{
    if (!ring) {
        warnFeature("GeoJSON warning! Empty polygon coordinates for feature ID = %N, skipping", identifier);
        return nullptr;
    }
    uint64_t count = ring->count();
    NSmartPtr<GrafonMapContour> contour = GrafonMapContour::contourWithPointsCount(count);
    for (uint64_t i = 0; i < count; ++i) {
        double longitude = 0, latitude = 0;
        if (readPosition(ring->objectAtIndexNR(i), &longitude, &latitude))
            contour->addPoint(mercator(longitude, latitude));
    }
    // The contour counts the points added, not the number it was created for. A ring of 5
    // positions with one latitude of 95 keeps 4 points, logs "4 parsed out of 5" and is still
    // used.
    if (contour->count() < count)
        NLogImpl("GeoJSON warning! Only %d points parsed out of %d for polygon of feature ID = %N",
                 countForLog(contour->count()), countForLog(count), identifier);
    // If positions existed but none was usable, the warning above has already reported 0 points,
    // so only a ring with no positions needs a message of its own.
    if (contour->count() == 0) {
        // Nothing to draw: the ring is left out like one that is not an array.
        if (count == 0)
            warnFeature("GeoJSON warning! Empty polygon coordinates for feature ID = %N, skipping", identifier);
        return nullptr;
    }
    return contour;
}
