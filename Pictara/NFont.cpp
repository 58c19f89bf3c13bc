/*
 * Makes fonts through the class factory and compares them by value. The factory functions lead to
 * makeFont, which takes a new instance of the registered class and has a virtual create step
 * resolve it, so callers get a resolved font or null. Equality and hash use name, size and style,
 * not the measuring flag.
 */
#include "NFont.h"

#include <cmath>

#include "NClassFactory.h"

namespace {

template <class Create> NSmartPtr<NFont> makeFont(Create create)
{
    NSmartPtr<NFont> font = NClassFactory::instance<NFont>();
    if (!font || create(font.get()) != NResultOK)
        return nullptr;
    return font;
}

} // namespace

NSmartPtr<NFont> NFont::systemFontOfSize(float size)
{
    // The instance must exist first, because the system font's name comes from a virtual method of
    // the registered class.
    return makeFont([&](NFont* font) { return font->create(font->systemFontName(), size, NFontStyleRegular, false); });
}

NSmartPtr<NFont> NFont::systemBoldFontOfSize(float size)
{
    return makeFont([&](NFont* font) { return font->create(font->systemBoldFontName(), size, NFontStyleBold, false); });
}

NSmartPtr<NFont> NFont::fontWithName(NString* name, float size)
{
    return fontWithName(name, size, NFontStyleRegular, false);
}

NSmartPtr<NFont> NFont::fontWithName(NString* name, float size, NFontStyle style, bool measureGlyphMetrics)
{
    return makeFont([&](NFont* font) { return font->create(name, size, style, measureGlyphMetrics); });
}

NSmartPtr<NFont> NFont::fontWithDescriptor(void* descriptor, float size)
{
    return makeFont([&](NFont* font) { return font->createWithDescriptor(descriptor, size); });
}

NSmartPtr<NFont> NFont::fontWithFont(NFont* font, float size)
{
    if (!font)
        return nullptr;
    // The descriptor route passes on only descriptor and size; the name route also hands over
    // style and measuring flag.
    if (void* descriptor = font->descriptor())
        return fontWithDescriptor(descriptor, size);
    return fontWithName(font->name(), size, font->style(), font->measureGlyphMetrics());
}

double NFont::lineHeightForMetrics(double ascent, double descent) { return std::round(descent + ascent + 1); }

NResult NFont::createWithDescriptor(void*, float) { return NResultNotImplemented; }

bool NFont::isEqual(NObject* other)
{
    NFont* font = NQueryClass<NFont>(other);
    if (!font)
        return false;
    if (font == this)
        return true;
    NSmartPtr<NString> otherName = font->name();
    // If either name is missing the pointers are compared, so two nameless fonts can match but a
    // named and a nameless one cannot.
    bool sameName = m_name && otherName ? m_name->compare(otherName) == 0 : m_name.get() == otherName.get();
    return sameName && font->size() == m_size && font->style() == m_style;
}

uint64_t NFont::hash()
{
    uint64_t nameHash = m_name ? m_name->hash() : 0;
    double scaled = double(m_size) * 100;
    // A NaN or out-of-range double has no defined conversion to uint64_t, so such sizes add 0;
    // 12.5 adds 1250.
    uint64_t sizePart = scaled > 0 && scaled < 1.8e19 ? uint64_t(scaled) : 0;
    return nameHash ^ uint64_t(uint32_t(m_style)) ^ sizePart;
}
