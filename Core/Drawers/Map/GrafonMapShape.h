// A shape of a map (a country, a region): a point marker that also carries
// its identifier, display name and polygons in projected map units, and the
// bounds of its outer contours. The marker settings keep their defaults
// (nothing set, size 1, resolution 32) until the application sets them.
//
// The bounds are the smallest rectangle holding the points of every outer
// contour that has any: holes take no part, a polygon with an empty outer
// contour is passed over, and a shape without any point has the zero
// rectangle. They are computed once, when the shape is made.
#pragma once

#include "GrafonMarker.h"
#include "NGeometry.h"
#include "NInherits.h"

class NArray;
class NString;

N_DECLARE_CLASSNAME(GrafonMapShape);

class GrafonMapShape : public NInherits<GrafonMapShape, GrafonMarker, GrafonMapShape_className> {
public:
    // `polygons` is an array of GrafonMapPolygon; `name` may be null.
    static NSmartPtr<GrafonMapShape> shape(NString* identifier, NString* name, NArray* polygons);

    GrafonMapShape(NString* identifier, NString* name, NArray* polygons);
    ~GrafonMapShape() override;

    NString* identifier() const { return m_identifier.get(); }
    NString* name() const { return m_name.get(); }
    NArray* polygons() const { return m_polygons.get(); }
    NRect bounds() const { return m_bounds; }

private:
    NSmartPtr<NString> m_identifier;
    NSmartPtr<NString> m_name;
    NSmartPtr<NArray> m_polygons;
    NRect m_bounds = NRect{NPoint{0, 0}, NSize{0, 0}};
};
