// One of the cartesian system's three background planes (XY, XZ, YZ): a
// colour and the thickness of its slab in 3D, in scene units. The system
// draws the planes itself; this object only holds their settings.
//
// Dictionary keys: "visible", "color" (the packed 32-bit value, red in the
// low byte; written only when a colour is set) and "width". A key that is
// missing or holds another class leaves its field.
#pragma once

#include "GrafonObject.h"
#include "NColor.h"

N_DECLARE_CLASSNAME(GrafonAxesPlane);

class GrafonAxesPlane : public NInherits<GrafonAxesPlane, GrafonObject, GrafonAxesPlane_className> {
public:
    static NSmartPtr<GrafonAxesPlane> axesPlane(Grafon* chart);

    NColor* color() const { return m_color; }
    // Takes the new colour (null allowed); asks for no layout.
    void setColor(NColor* color) { m_color = color; }

    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

    float m_width = 0.05f;

private:
    NSmartPtr<NColor> m_color;
};
