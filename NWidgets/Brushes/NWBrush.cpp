/*
 * Implements what brushes share (the opacity field, colour arithmetic, the settings keys and the
 * choice of a class by type name) and the solid colour brush. Colour changes work on the packed
 * value, with red in the low byte and alpha in the high one, and end in a new colour object that
 * replaces the brush's own. The solid brush keeps its opacity in that alpha and falls back to the
 * base field only while it has no colour, so its methods test for a colour first.
 */
#include "NWBrush.h"

#include <algorithm>
#include <cmath>

#include "NBitmapCanvas.h"
#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"

N_DEFINE_CLASSNAME(NWBrush);
N_DEFINE_CLASSNAME(NWSolidColorBrush);

namespace {

uint8_t byteWithProduct(double product)
{
    // The range is settled before the cast, because converting a double that does not fit the
    // integer type is undefined.
    if (!(product > 0.0)) // NaN too
        return 0;
    if (product >= 255.0)
        return 255;
    return uint8_t(product);
}

} // namespace

double NWBrush::opacity() { return m_opacity; }

void NWBrush::setOpacity(double opacity) { m_opacity = opacity; }

void NWBrush::serializeToDict(NMutableDictionary* dict)
{
    dict->setObjectForKey(NNumber::numberWithDouble(m_opacity).get(), NSTR("opacity"));
}

void NWBrush::deserializeFromDict(NDictionary* dict)
{
    // A missing key leaves the field as it was.
    if (NSmartPtr<NNumber> opacity = dict->objectForKey<NNumber>(NSTR("opacity")))
        m_opacity = opacity->doubleValue();
}

uint8_t NWBrush::alphaForOpacity(double opacity) { return byteWithProduct(std::trunc(opacity * 255.0)); }

NSmartPtr<NNumber> NWBrush::numberWithColor(NColor* color) { return NNumber::numberWithUInt(color->rgba()); }

NSmartPtr<NColor> NWBrush::colorWithNumber(NNumber* number)
{
    return NColor::colorWithRGBAInt(uint32_t(number->integerValue()));
}

NSmartPtr<NWBrush> NWBrush::brushOfType(NString* type)
{
    // Null stands for both a missing and an unknown type, so the caller must test the result.
    if (!type)
        return nullptr;
    if (type->isEqual(NSTR("solidColorBrush")))
        return NWSolidColorBrush::solidColorBrush();
    if (type->isEqual(NSTR("linearGradientBrush")))
        return NWLinearGradientBrush::linearGradientBrush();
    if (type->isEqual(NSTR("textureBrush")))
        return NWTextureBrush::textureBrush();
    return nullptr;
}

NSmartPtr<NColor> NWBrush::colorScaled(NColor* color, float r, float g, float b)
{
    // With factors of 2, 0xFF804020 becomes 0xFFFF8040: red 32 gives 64, green 64 gives 128, and
    // blue 128 would give 256 and stops at 255.
    uint32_t rgba = color->rgba();
    uint32_t red = byteWithProduct(double(rgba & 0xFF) * r);
    uint32_t green = byteWithProduct(double(rgba >> 8 & 0xFF) * g);
    uint32_t blue = byteWithProduct(double(rgba >> 16 & 0xFF) * b);
    return NColor::colorWithRGBAInt((rgba & 0xFF000000u) | red | green << 8 | blue << 16);
}

NSmartPtr<NColor> NWBrush::colorScaledHSV(NColor* color, float h, float s, float v)
{
    float hsva[4];
    color->floatComponentsHSVA(hsva);
    // fmod keeps the sign of its first operand, hence the correction below: hue 200 times 2 gives
    // 40, while hue 90 times -1 gives -90 and then 270.
    float hue = std::fmod(hsva[0] * h, 360.0f);
    if (hue < 0)
        hue += 360.0f;
    hsva[0] = hue;
    hsva[1] = std::clamp(hsva[1] * s, 0.0f, 1.0f);
    hsva[2] = std::clamp(hsva[2] * v, 0.0f, 1.0f);
    // The components are assigned to this new object, not to `color`, which other holders may
    // share.
    NSmartPtr<NColor> scaled = NColor::colorWithRGBAInt(color->rgba());
    scaled->assignFloatComponentsHSVA(hsva);
    return scaled;
}

NSmartPtr<NWSolidColorBrush> NWSolidColorBrush::solidColorBrush() { return NNew<NWSolidColorBrush>(); }

NSmartPtr<NWSolidColorBrush> NWSolidColorBrush::solidColorBrush(NColor* color)
{
    NSmartPtr<NWSolidColorBrush> brush = NNew<NWSolidColorBrush>();
    brush->setColor(color);
    return brush;
}

NWSolidColorBrush::NWSolidColorBrush() : m_color(NColor::colorWithRGBA(255, 255, 255, 255)) {}

double NWSolidColorBrush::opacity()
{
    if (!m_color)
        return m_opacity;
    return double(m_color->rgba() >> 24) / 255.0;
}

void NWSolidColorBrush::setOpacity(double opacity)
{
    if (!m_color) {
        m_opacity = opacity;
        return;
    }
    // The alpha is a whole byte, so an opacity does not read back exactly: 0.5 is stored as 127
    // and opacity() then answers about 0.498.
    uint32_t alpha = alphaForOpacity(opacity);
    m_color = NColor::colorWithRGBAInt((m_color->rgba() & 0x00FFFFFFu) | alpha << 24);
}

void NWSolidColorBrush::scaleColor(float r, float g, float b)
{
    if (m_color)
        m_color = colorScaled(m_color.get(), r, g, b);
}

void NWSolidColorBrush::scaleColorHSV(float h, float s, float v)
{
    if (m_color)
        m_color = colorScaledHSV(m_color.get(), h, s, v);
}

void NWSolidColorBrush::fillRoundedRect(const NRect& rect, float radius, NBitmapCanvas* canvas)
{
    if (!m_color)
        return;
    canvas->setFillColor(m_color.get());
    canvas->fillRoundedRect(rect, radius);
}

void NWSolidColorBrush::fillCanvas(NBitmapCanvas* canvas)
{
    if (!m_color)
        return;
    canvas->setFillColor(m_color.get());
    canvas->fillPath();
}

void NWSolidColorBrush::serializeToDict(NMutableDictionary* dict)
{
    // This writes the opacity field, not the result of opacity(); the solid brush's real opacity
    // travels in the alpha of "color".
    NWBrush::serializeToDict(dict);
    dict->setObjectForKey(NSTR("solidColorBrush"), NSTR("type"));
    if (m_color)
        dict->setObjectForKey(numberWithColor(m_color.get()).get(), NSTR("color"));
}

void NWSolidColorBrush::deserializeFromDict(NDictionary* dict)
{
    NWBrush::deserializeFromDict(dict);
    // Without the key the brush keeps its present colour, which is opaque white on a newly made
    // one.
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("color")))
        m_color = colorWithNumber(color.get());
}

NSmartPtr<NObject> NWSolidColorBrush::copy()
{
    NSmartPtr<NWSolidColorBrush> brush = NNew<NWSolidColorBrush>();
    // Null is assigned too, since the constructor has already set white and a copy of a colourless
    // brush would otherwise paint.
    brush->m_color = m_color ? m_color->tCopy<NColor>() : nullptr;
    return brush;
}
