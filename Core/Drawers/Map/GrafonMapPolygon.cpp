/*
 * Both factories end in the one constructor, which keeps the two arguments as given; an empty hole
 * array is not turned into null here, so callers pass null.
 */
#include "GrafonMapPolygon.h"

#include "GrafonMapContour.h"
#include "NArray.h"

N_DEFINE_CLASSNAME(GrafonMapPolygon);

NSmartPtr<GrafonMapPolygon> GrafonMapPolygon::polygonWithArea(GrafonMapContour* outer)
{
    return NNew<GrafonMapPolygon>(outer, nullptr);
}

NSmartPtr<GrafonMapPolygon> GrafonMapPolygon::polygonWithAreaAndHoles(GrafonMapContour* outer, NArray* holes)
{
    return NNew<GrafonMapPolygon>(outer, holes);
}

GrafonMapPolygon::GrafonMapPolygon(GrafonMapContour* outer, NArray* holes) : m_area(outer), m_holes(holes) {}

GrafonMapPolygon::~GrafonMapPolygon() = default;
