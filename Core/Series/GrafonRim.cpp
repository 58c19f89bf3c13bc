/*
 * Derives a light and a dark shade from one colour and assigns them to opposite corners of the
 * rim, swapped between inset and outset.
 */
#include "GrafonRim.h"

#include <algorithm>

#include "NColor.h"
#include "NGLModel.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonRim);

namespace {

float clampUnit(float value) { return std::min(1.0f, std::max(0.0f, value)); }

NSmartPtr<NColor> shade(NColor* color, float saturation, float value)
{
    float hsva[4] = {0, 0, 0, 0};
    color->floatComponentsHSVA(hsva);
    hsva[1] = clampUnit(hsva[1] * saturation);
    hsva[2] = clampUnit(hsva[2] * value);
    NSmartPtr<NColor> result = NColor::colorWithRGBAInt(color->rgba());
    result->assignFloatComponentsHSVA(hsva);
    return result;
}

} // namespace

NSmartPtr<GrafonRim> GrafonRim::rim() { return NNew<GrafonRim>(); }

GrafonRim::~GrafonRim() = default;

void GrafonRim::createLightDarkColorsFromColor(NColor* color, NSmartPtr<NColor>& light, NSmartPtr<NColor>& dark)
{
    if (!color) {
        light = nullptr;
        dark = nullptr;
        return;
    }
    light = shade(color, 0.4f, 3.0f);
    dark = shade(color, 1.0f, 0.4f);
}

void GrafonRim::setInset(NColor* color)
{
    NSmartPtr<NColor> light;
    NSmartPtr<NColor> dark;
    createLightDarkColorsFromColor(color, light, dark);
    m_topLeftColor = dark;
    m_bottomRightColor = light;
}

void GrafonRim::setOutset(NColor* color)
{
    NSmartPtr<NColor> light;
    NSmartPtr<NColor> dark;
    createLightDarkColorsFromColor(color, light, dark);
    m_topLeftColor = light;
    m_bottomRightColor = dark;
}
