/*
 * Keeps a chart object's link to its chart and its two visibility flags, and saves and restores
 * one of them under a key that both serializers must spell alike.
 */
#include "GrafonObject.h"

#include "Grafon.h"
#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(GrafonObject);

void GrafonObject::setChart(Grafon* chart)
{
    m_chart = chart;
    setRenderManager(chart ? chart->renderManager() : nullptr);
}

void GrafonObject::setVisible(bool visible) { m_visible = visible; }

void GrafonObject::setDisplayAllowed(bool allowed) { m_displayAllowed = allowed; }

void GrafonObject::serializeToDict(NMutableDictionary* dict)
{
    // Only the user's switch is stored; m_displayAllowed is not written, so a restore leaves it as
    // it was.
    dict->setObjectForKey(NNumber::numberWithBool(m_visible), NString::stringWithUTF8String("visible"));
}

void GrafonObject::deserializeFromDict(NDictionary* dict)
{
    NSmartPtr<NNumber> visible = dict->objectForKey<NNumber>(NString::stringWithUTF8String("visible"));
    if (visible)
        m_visible = visible->boolValue();
}
