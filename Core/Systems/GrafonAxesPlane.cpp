/*
 * Creates an axes plane bound to a chart and stores its colour and width in a dictionary, or reads
 * them back. Both directions run the base class first.
 */
#include "GrafonAxesPlane.h"

#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(GrafonAxesPlane);

NSmartPtr<GrafonAxesPlane> GrafonAxesPlane::axesPlane(Grafon* chart)
{
    NSmartPtr<GrafonAxesPlane> plane = NNew<GrafonAxesPlane>();
    plane->setChart(chart);
    return plane;
}

void GrafonAxesPlane::serializeToDict(NMutableDictionary* dict)
{
    GrafonObject::serializeToDict(dict);
    // A plane without a colour writes no key, so reading its dictionary into a plane that has a
    // colour keeps that colour.
    if (m_color)
        dict->setObjectForKey(NNumber::numberWithUInt(m_color->rgba()), NString::stringWithUTF8String("color"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_width), NString::stringWithUTF8String("width"));
}

void GrafonAxesPlane::deserializeFromDict(NDictionary* dict)
{
    GrafonObject::deserializeFromDict(dict);
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NString::stringWithUTF8String("color")))
        m_color = NColor::colorWithRGBA32(NColorRGBA32::withWord(color->uintValue()));
    if (NSmartPtr<NNumber> width = dict->objectForKey<NNumber>(NString::stringWithUTF8String("width")))
        m_width = width->floatValue();
}
