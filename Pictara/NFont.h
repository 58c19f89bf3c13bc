// The font of the libraries: a typeface name, a size in points (pixels of
// the drawing bitmap) and a style, resolved to a platform font when it is
// made. NFont is abstract; the static factories make the implementation
// that the class factory registers under "NFont" and return null when
// there is none or the platform has no such font.
#pragma once

#include "NInherits.h"
#include "NResult.h"
#include "NString.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NFont);

enum NFontStyle : int32_t {
    NFontStyleRegular = 0,
    NFontStyleBold = 1,
    NFontStyleItalic = 2,
    NFontStyleBoldItalic = 3,
};

class NFont : public NInherits<NFont, NObject, NFont_className> {
public:
    static NSmartPtr<NFont> systemFontOfSize(float size);
    // The system font with the bold style.
    static NSmartPtr<NFont> systemBoldFontOfSize(float size);
    static NSmartPtr<NFont> fontWithName(NString* name, float size);
    // With `measureGlyphMetrics`, the font also measures widthOfW() and
    // lineHeight().
    static NSmartPtr<NFont> fontWithName(NString* name, float size, NFontStyle style, bool measureGlyphMetrics);
    // From a platform font descriptor (see descriptor()).
    static NSmartPtr<NFont> fontWithDescriptor(void* descriptor, float size);
    // The same typeface at another size: through the font's descriptor
    // when it has one (the result is then named by the platform's
    // PostScript name and has style 0, the descriptor carrying the
    // traits), else by name, style and measuring flag. Null for a null font.
    static NSmartPtr<NFont> fontWithFont(NFont* font, float size);

    // The line height of a font with these metrics: ascent + descent + 1,
    // rounded to the nearest integer, halves away from zero.
    static double lineHeightForMetrics(double ascent, double descent);

    // Resolves the font; 0 on success, another value on failure.
    virtual NResult create(NString* name, float size, NFontStyle style, bool measureGlyphMetrics) = 0;
    // Fails (−7) unless the class has platform fonts.
    virtual NResult createWithDescriptor(void* descriptor, float size);
    // The platform's descriptor of the font, or null.
    virtual void* descriptor() { return nullptr; }
    virtual NSmartPtr<NString> systemFontName() = 0;
    virtual NSmartPtr<NString> systemBoldFontName() = 0;
    virtual NSmartPtr<NString> name() { return m_name; }
    // Renames the font; the platform font stays.
    virtual void setName(NString* name) { m_name = name; }
    virtual float size() { return m_size; }
    virtual NFontStyle style() { return m_style; }
    // Metrics in pixels, positive; 0 without a platform font.
    virtual float descent() { return 0; }
    virtual float capHeight() { return 0; }
    virtual float xHeight() { return 0; }

    bool measureGlyphMetrics() const { return m_measureGlyphMetrics; }
    // The advance of "w" (ligatures off), and lineHeightForMetrics of the
    // font's ascent and descent; both 0 unless measureGlyphMetrics.
    double widthOfW() const { return m_widthOfW; }
    double lineHeight() const { return m_lineHeight; }

    // Equal name (compare gives 0), size and style.
    bool isEqual(NObject* other) override;
    // The name's hash XOR the style XOR the integer part of size × 100.
    uint64_t hash() override;

protected:
    NFont() : m_size(0), m_style(NFontStyleRegular), m_measureGlyphMetrics(false), m_widthOfW(0), m_lineHeight(0) {}

    NSmartPtr<NString> m_name;
    float m_size;
    NFontStyle m_style;
    bool m_measureGlyphMetrics;
    double m_widthOfW;
    double m_lineHeight;
};
