/*
 * Turns a font name or an existing face into a platform font and answers metric questions from it.
 * Both creation routes end in init, which stores the font, applies the style's traits and, on
 * request, measures a sample letter. The getters read whatever font init left behind and give 0
 * when there is none.
 */
#include "NFontCoreText.h"

#include <vector>

#include "NClassFactoryTable.h"
#include "VctAttributedString.h"
#include "VctLine.h"

namespace {

NObject* createFont() { return new NFontCoreText(); }

const NClassFactoryRegistration s_NFontCoreTextRegistration(NFontCoreText_className, createFont);

} // namespace

uint32_t NFontCoreText::convertStyle(NFontStyle style)
{
    switch (style) {
    case NFontStyleBold:
        return vct::FontTraitBold;
    case NFontStyleItalic:
        return vct::FontTraitItalic;
    case NFontStyleBoldItalic:
        return vct::FontTraitBold | vct::FontTraitItalic;
    default:
        return 0;
    }
}

NResult NFontCoreText::create(NString* name, float size, NFontStyle style, bool measureGlyphMetrics)
{
    vct::FontRef font;
    if (name) {
        // Font names are C strings to fontconfig: a name holding U+0000
        // would be cut there and could name another font. It names none,
        // and gets the substitute of an unknown family.
        const NUniChar* units = name->cfStringRef();
        // The zeros are replaced in a copy, and init still gets the name as passed, so the font
        // object keeps the name the caller asked for.
        std::vector<NUniChar> replaced(units, units + name->length());
        bool zero = false;
        for (NUniChar& unit : replaced)
            if (unit == 0) {
                unit = 0xFFFD;
                zero = true;
            }
        NSmartPtr<NString> asked = name;
        if (zero)
            asked = NString::stringWithCharacters(replaced.data(), replaced.size());
        font = vct::Font::createWithName(asked->UTF8String(), size);
    }
    return init(font, name, size, style, measureGlyphMetrics);
}

NResult NFontCoreText::createWithDescriptor(void* descriptor, float size)
{
    vct::FontRef font;
    if (descriptor) {
        const vct::FontDescriptor* given = static_cast<const vct::FontDescriptor*>(descriptor);
        font =
            vct::Font::createWithFontDescriptor(std::make_shared<const vct::FontDescriptor>(given->sharedFace()), size);
    }
    // The null name makes init take the face's PostScript name, and the regular style has no
    // traits, so the face is used as it is.
    return init(font, nullptr, size, NFontStyleRegular, false);
}

NResult NFontCoreText::init(vct::FontRef font, NString* name, float size, NFontStyle style, bool measureGlyphMetrics)
{
    m_ctFont = std::move(font);
    if (name)
        m_name = name;
    else if (m_ctFont)
        m_name = NString::stringWithUTF8String(m_ctFont->postScriptName().c_str());
    // Name, size and style are stored before the font is checked, so they are set even when
    // creation fails.
    m_size = size;
    m_style = style;
    m_measureGlyphMetrics = measureGlyphMetrics;
    if (!m_ctFont)
        return NResultFail;
    // A style without traits gives 0 and keeps the font as found. Otherwise the copy replaces it,
    // even when null: a family without a bold face ends with no font, not with its regular one.
    if (uint32_t traits = convertStyle(style)) {
        m_ctFont = m_ctFont->createCopyWithSymbolicTraits(size, traits, traits);
        if (!m_ctFont)
            return NResultFail;
    }
    if (!measureGlyphMetrics)
        return NResultOK;
    // One letter needs just the first run of the line; a line without runs gives width 0.
    vct::AttributedStringRef w = vct::AttributedString::create(u"w", 1);
    w->setFont(w->wholeRange(), m_ctFont);
    w->setLigatures(w->wholeRange(), false);
    std::vector<vct::GlyphRun> runs = vct::Line::create(*w)->glyphRuns();
    m_widthOfW = runs.empty() ? 0 : runs.front().typographicWidth();
    m_lineHeight = lineHeightForMetrics(m_ctFont->ascent(), m_ctFont->descent());
    return NResultOK;
}

void* NFontCoreText::descriptor()
{
    // The object keeps its reference, so the caller gets a borrowed pointer and must not free it.
    if (!m_descriptor && m_ctFont)
        m_descriptor = m_ctFont->fontDescriptor();
    return const_cast<vct::FontDescriptor*>(m_descriptor.get());
}

NSmartPtr<NString> NFontCoreText::systemFontName() { return NSTR("Helvetica"); }

// Same name as the regular font: the name does not carry the weight, the style passed to create
// does.
NSmartPtr<NString> NFontCoreText::systemBoldFontName() { return NSTR("Helvetica"); }

float NFontCoreText::ascent() { return m_ctFont ? float(m_ctFont->ascent()) : 0; }
float NFontCoreText::descent() { return m_ctFont ? float(m_ctFont->descent()) : 0; }
float NFontCoreText::leading() { return m_ctFont ? float(m_ctFont->leading()) : 0; }
float NFontCoreText::capHeight() { return m_ctFont ? float(m_ctFont->capHeight()) : 0; }
float NFontCoreText::xHeight() { return m_ctFont ? float(m_ctFont->xHeight()) : 0; }
