/*
 * Holds a colour as one 32-bit word, red in the lowest byte, then green, blue and alpha in the
 * highest, and converts it to and from floats, HSV and hex text. Float input passes through
 * packFloats, which clamps and truncates each channel, so conversions from floats lose precision.
 * Everything that reads components takes them from that word by shifting.
 */
#include "NColor.h"

#include <cmath>

#include "NChar.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NColor);

namespace {

// Truncates rather than rounds: 0.5 gives 127.5 and so 127. The range checks come first because
// converting an out-of-range float to an integer is undefined.
uint32_t byteWithFloat(float value)
{
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) // NaN too
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return uint32_t(scaled);
}

uint32_t packFloats(float r, float g, float b, float a)
{
    return byteWithFloat(r) | byteWithFloat(g) << 8 | byteWithFloat(b) << 16 | byteWithFloat(a) << 24;
}

} // namespace

NSmartPtr<NColor> NColor::colorWithRGBA32(NColorRGBA32 color) { return NNew<NColor>(color.word()); }

NSmartPtr<NColor> NColor::colorWithRGBAInt(unsigned int rgba) { return NNew<NColor>(rgba); }

NSmartPtr<NColor> NColor::colorWithRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    return NNew<NColor>(r, g, b, a);
}

NSmartPtr<NColor> NColor::colorWithRGBAFloat(float r, float g, float b, float a)
{
    return NNew<NColor>(packFloats(r, g, b, a));
}

// Null text gives null, while empty text or a lone "#" gives opaque black. Parsing stops at the
// first character that is no hex digit and keeps what was read.
NSmartPtr<NColor> NColor::colorWithHexString(NString* text)
{
    if (!text)
        return nullptr;
    uint64_t length = text->length();
    uint64_t start = length > 0 && text->charAtIndex(0) == '#' ? 1 : 0;
    if (start == length)
        return NNew<NColor>(0xFF000000u);
    // Digit i fills the high nibble of byte i/2 first: R R G G B B A A.
    static const int kShifts[8] = {4, 0, 12, 8, 20, 16, 28, 24};
    uint32_t value = 0;
    uint64_t digits = 0;
    for (uint64_t i = start; i < length; ++i, ++digits) {
        int digit = NCharHexToUInt8(text->charAtIndex(i));
        if (digit < 0)
            break;
        // Digits past the eighth are counted but not stored, which keeps the index inside kShifts.
        if (digits < 8)
            value |= uint32_t(digit) << kShifts[digits];
    }
    // Without alpha digits the colour is opaque: "#FF8000" becomes 0xFF0080FF. Short forms are not
    // expanded, so "#F00" has red 0xF0.
    if (digits <= 6)
        value |= 0xFF000000u;
    return NNew<NColor>(value);
}

NSmartPtr<NColor> NColor::blackColor() { return NNew<NColor>(0xFF000000u); }

NSmartPtr<NColor> NColor::whiteColor() { return NNew<NColor>(0xFFFFFFFFu); }

NSmartPtr<NColor> NColor::clearColor() { return NNew<NColor>(0u); }

void NColor::floatComponentsRGBA(float* components)
{
    for (int i = 0; i < 4; ++i)
        components[i] = float((m_rgba >> (8 * i)) & 0xFFu) / 255.0f;
}

void NColor::floatComponentsRGBAPremul(float* components)
{
    uint32_t alpha = m_rgba >> 24;
    // The product of two bytes is at most 65025, 255 × 255, so one division both scales and
    // premultiplies.
    for (int i = 0; i < 3; ++i)
        components[i] = float(((m_rgba >> (8 * i)) & 0xFFu) * alpha) / 65025.0f;
    components[3] = float(alpha) / 255.0f;
}

void NColor::floatComponentsHSVA(float* components)
{
    float r = float(m_rgba & 0xFFu) / 255.0f;
    float g = float((m_rgba >> 8) & 0xFFu) / 255.0f;
    float b = float((m_rgba >> 16) & 0xFFu) / 255.0f;
    float a = float(m_rgba >> 24) / 255.0f;
    float max = std::fmax(r, std::fmax(g, b));
    float min = std::fmin(r, std::fmin(g, b));
    float hue;
    // Greys have no hue, and testing for them first avoids dividing by zero below.
    if (min == max)
        hue = 0.0f;
    else if (max == r)
        hue = 60.0f * (g - b) / (max - min) + (b > g ? 360.0f : 0.0f);
    else if (max == g)
        hue = 60.0f * (b - r) / (max - min) + 120.0f;
    else
        hue = 60.0f * (r - g) / (max - min) + 240.0f;
    components[0] = hue;
    components[1] = max == 0.0f ? 0.0f : 1.0f - min / max;
    components[2] = max;
    components[3] = a;
}

// Takes the hue in degrees and splits it into six sectors of 60. Hue 300 with full saturation and
// value gives sector 5, chroma 1 and x 1, hence red 1, green 0, blue 1.
void NColor::assignFloatComponentsHSVA(const float* components)
{
    float sector = components[0] / 60.0f;
    float chroma = components[1] * components[2];
    // The amount added to all three channels at the end, so that the largest reaches the value
    // component.
    float m = components[2] - chroma;
    float x = chroma * float(1.0 - std::fabs(std::fmod(double(sector), 2.0) - 1.0));
    float r, g, b;
    if (sector >= 6.0f) {
        r = g = b = 0.0f;
    } else if (sector >= 0.0f && sector < 1.0f) {
        r = chroma, g = x, b = 0.0f;
    } else if (sector < 2.0f) { // negative hues too
        r = x, g = chroma, b = 0.0f;
    } else if (sector < 3.0f) {
        r = 0.0f, g = chroma, b = x;
    } else if (sector < 4.0f) {
        r = 0.0f, g = x, b = chroma;
    } else if (sector < 5.0f) {
        r = x, g = 0.0f, b = chroma;
    } else {
        r = chroma, g = 0.0f, b = x;
    }
    m_rgba = packFloats(r + m, g + m, b + m, components[3]);
}

// Writes all eight digits, alpha included, in the order colorWithHexString reads them, so the text
// parses back to the same word.
NSmartPtr<NString> NColor::hexValue()
{
    return NString::stringWithFormat("#%02x%02x%02x%02x", m_rgba & 0xFFu, (m_rgba >> 8) & 0xFFu, (m_rgba >> 16) & 0xFFu,
                                     m_rgba >> 24);
}

NSmartPtr<NString> NColor::description()
{
    return NString::stringWithFormat("<NColor: %d %d %d a:%d>", int(m_rgba & 0xFFu), int((m_rgba >> 8) & 0xFFu),
                                     int((m_rgba >> 16) & 0xFFu), int(m_rgba >> 24));
}

// Compares the whole word, so two fully transparent colours with different red are unequal.
bool NColor::isEqual(NObject* other)
{
    NColor* color = NQueryClass<NColor>(other);
    return color && color->m_rgba == m_rgba;
}

NSmartPtr<NObject> NColor::copy() { return NNew<NColor>(m_rgba); }
