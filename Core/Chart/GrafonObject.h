// The base of everything a chart owns and the user configures (coordinate
// systems, value axes, series ...): the link to the owning chart, through
// which the object reaches the chart's render manager, and two visibility
// switches. Drawing code shows an object only when both are on: the user's
// switch (visible) and the owner's permission for the chart's current mode
// (displayAllowed). Not a scene object itself: drawers and displayers draw
// what these objects describe.
//
// The chart link is a plain back pointer: the chart owns its objects, never
// the other way round. The object takes the chart's render manager when it
// is attached and drops it when it is detached (setChart(null)).
#pragma once

#include "NGLObject.h"

class Grafon;
class NDictionary;
class NMutableDictionary;

N_DECLARE_CLASSNAME(GrafonObject);

class GrafonObject : public NInherits<GrafonObject, NGLObject, GrafonObject_className> {
public:
    virtual void setChart(Grafon* chart);
    // Stores the flag; the chart's next layout picks the change up.
    virtual void setVisible(bool visible);
    virtual void setDisplayAllowed(bool allowed);
    // "visible" as a boolean number.
    virtual void serializeToDict(NMutableDictionary* dict);
    // "visible" when present; an absent key leaves the flag.
    virtual void deserializeFromDict(NDictionary* dict);

    Grafon* chart() const { return m_chart; }
    bool visible() const { return m_visible; }
    bool displayAllowed() const { return m_displayAllowed; }

protected:
    bool m_visible = true;
    bool m_displayAllowed = true;
    Grafon* m_chart = nullptr; // not owned
};
