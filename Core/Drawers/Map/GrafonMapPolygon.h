// One polygon of a map shape: an outer contour and the contours of its
// holes, in the order of the GeoJSON rings. A polygon without holes has a
// null hole list, never an empty one.
#pragma once

#include "NInherits.h"

class NArray;
class GrafonMapContour;

N_DECLARE_CLASSNAME(GrafonMapPolygon);

class GrafonMapPolygon : public NInherits<GrafonMapPolygon, NObject, GrafonMapPolygon_className> {
public:
    static NSmartPtr<GrafonMapPolygon> polygonWithArea(GrafonMapContour* outer);
    // `holes` is an array of GrafonMapContour, or null.
    static NSmartPtr<GrafonMapPolygon> polygonWithAreaAndHoles(GrafonMapContour* outer, NArray* holes);

    GrafonMapPolygon(GrafonMapContour* outer, NArray* holes);
    ~GrafonMapPolygon() override;

    GrafonMapContour* area() const { return m_area.get(); }
    NArray* holes() const { return m_holes.get(); }

private:
    NSmartPtr<GrafonMapContour> m_area;
    NSmartPtr<NArray> m_holes;
};
