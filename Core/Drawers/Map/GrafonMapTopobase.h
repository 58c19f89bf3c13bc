// The shapes of one GeoJSON document, keyed by their identifiers.
//
// What is read (members not listed are ignored; a member of the wrong JSON
// kind counts as absent; "type" values match ignoring letter case, over
// their whole length; a byte-order mark before the text is passed over):
//   root            a "FeatureCollection" with a "features" array, or a
//                   single "Feature"
//   feature         "id" (string or number), else "properties"."id"
//                   (string or number): the identifier, a number as its
//                   decimal text (7, -3; a whole double in all its digits,
//                   12.0 as "12"; any other in the shortest text that reads
//                   back the same, 2.5; not true or false, nor a number too
//                   large to be finite); "properties"."name" (string): the
//                   name;
//                   "geometry" (object) of "type" "Polygon" or
//                   "MultiPolygon" with its "coordinates" array
//   polygon         rings: the first the outer boundary, further ones holes
//   position        [longitude, latitude, ...] in degrees; further entries
//                   are ignored
// A later feature with the identifier of an earlier one replaces its shape.
//
// The reader never fails on bad data: each problem is logged as one line
// (NLogImpl) starting "GeoJSON warning! " and the offending position, ring,
// polygon or feature is left out. A position is usable when its first two
// entries are JSON numbers (true and false are not), the latitude lies in
// [-90, 90] and the longitude in [-360, 360] (data crossing the date line
// may go past 180); a ring keeps its usable positions and logs how many of
// how many it kept, so that nothing that is not finite, or is out of the
// map's range, ever reaches a shape's points or bounds. A ring without a
// usable position is left out like a ring that is not an array (an empty
// one logs "Empty polygon coordinates"): a polygon whose outer ring it is
// goes, and a feature left without polygons is skipped, so every contour
// of a shape holds a point.
#pragma once

#include "NGeometry.h"
#include "NInherits.h"

class NArray;
class NDictionary;
class NMutableArray;
class NMutableDictionary;
class NString;
class GrafonMapContour;

N_DECLARE_CLASSNAME(GrafonMapTopobase);

class GrafonMapTopobase : public NInherits<GrafonMapTopobase, NObject, GrafonMapTopobase_className> {
public:
    // The topobase of a GeoJSON text, or null (and nothing logged) when the
    // text is not JSON or its root is not an object.
    static NSmartPtr<GrafonMapTopobase> topobaseWithGeoJSONString(NString* text);

    // A position in degrees as projected map units: x = longitude x 0.017453,
    // y = ln(tan(latitude x 0.017453 x 0.5 + pi / 4)). The factor is
    // 0.017453 exactly, so latitudes of +-90 give finite values
    // (+-11.2380705...).
    static NPoint mercator(double longitude, double latitude);

    // Reads the root as a feature collection, then as a single feature.
    explicit GrafonMapTopobase(NDictionary* root);
    ~GrafonMapTopobase() override;

    // Identifier (NString) to GrafonMapShape.
    NMutableDictionary* shapes() const { return m_shapes.get(); }

protected:
    void parseFeatureCollection(NDictionary* object);
    void parseFeature(NDictionary* object);
    // Whether the object's "type" string equals the name, ignoring case.
    static bool isType(NDictionary* object, NString* name);
    // Append the polygons read to `polygons`; the identifier is only for
    // the warnings.
    static void parsePolygon(NMutableArray* polygons, NArray* rings, NString* identifier);
    static void parseMultiPolygon(NMutableArray* polygons, NArray* list, NString* identifier);
    // The ring's usable positions, or null when there is no ring or none of
    // its positions is usable.
    static NSmartPtr<GrafonMapContour> parsePoints(NArray* ring, NString* identifier);

private:
    NSmartPtr<NMutableDictionary> m_shapes;
};
