// The colour object of the libraries: one 8-bit-per-channel RGBA value with
// straight (not premultiplied) alpha, packed red in bits 0-7, green 8-15,
// blue 16-23 and alpha 24-31, so that its memory bytes are an NColorRGBA32.
// Colours are immutable apart from assignFloatComponentsHSVA.
//
// Floats become bytes by multiplying by 255 and truncating, clamped to
// 0..255 (0.5 gives 127; 1.5 gives 255; -0.1 gives 0).
#pragma once

#include "NColorTypes.h"
#include "NInherits.h"

class NString;

N_DECLARE_CLASSNAME(NColor);

class NColor : public NInherits<NColor, NObject, NColor_className> {
public:
    explicit NColor(unsigned int rgba) : m_rgba(rgba) {}
    NColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
        : m_rgba(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24)
    {
    }

    static NSmartPtr<NColor> colorWithRGBA32(NColorRGBA32 color);
    static NSmartPtr<NColor> colorWithRGBAInt(unsigned int rgba);
    static NSmartPtr<NColor> colorWithRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    static NSmartPtr<NColor> colorWithRGBAFloat(float r, float g, float b, float a);
    // "RRGGBBAA" with an optional leading '#'. Parsing stops at the first
    // character that is not a hex digit; missing digits count as 0, and
    // alpha is opaque unless at least seven digits were read. An empty
    // text is opaque black; a null string gives null.
    static NSmartPtr<NColor> colorWithHexString(NString* text);
    static NSmartPtr<NColor> blackColor();
    static NSmartPtr<NColor> whiteColor();
    static NSmartPtr<NColor> clearColor();

    // The packed value.
    uint32_t rgba() const { return m_rgba; }
    NColorRGBA32 rgba32() const { return NColorRGBA32::withWord(m_rgba); }

    // R, G, B, A each divided by 255.
    void floatComponentsRGBA(float* components);
    // The colour channels multiplied by alpha (R·A/65025 ...), then A/255.
    void floatComponentsRGBAPremul(float* components);
    // Hue in degrees, saturation and value 0..1, alpha 0..1.
    void floatComponentsHSVA(float* components);
    // Sets the value from hue in degrees, saturation, value and alpha; a
    // hue of 360 or more gives grey.
    void assignFloatComponentsHSVA(const float* components);

    // "#rrggbbaa", lower case.
    NSmartPtr<NString> hexValue();

    NSmartPtr<NString> description() override;
    bool isEqual(NObject* other) override;
    uint64_t hash() override { return m_rgba; }
    NSmartPtr<NObject> copy() override;

private:
    uint32_t m_rgba;
};
