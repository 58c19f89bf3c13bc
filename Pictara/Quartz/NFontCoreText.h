// The font of this build: an NFont over a font of the platform's text
// layer (fontconfig and FreeType faces, laid out by Pango). Created by the
// class factory for "NFont".
#pragma once

#include "NFont.h"
#include "VctFont.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NFontCoreText);

class NFontCoreText : public NInherits<NFontCoreText, NFont, NFontCoreText_className> {
public:
    // The platform's font for the name (a PostScript name or a family;
    // an unknown family gives the platform's substitute, under the name
    // asked for), with the style's traits. Fails when there is no font at
    // all, the family has no face with the style, or the size is not
    // finite; a size beyond the text layer's limits is brought within
    // them (vct::Font). A name holding U+0000 names no installed font.
    NResult create(NString* name, float size, NFontStyle style, bool measureGlyphMetrics) override;
    // The descriptor's face (a vct::FontDescriptor, from descriptor()),
    // named by its PostScript name, style 0.
    NResult createWithDescriptor(void* descriptor, float size) override;
    // The font's vct::FontDescriptor, made on first request and kept.
    void* descriptor() override;
    NSmartPtr<NString> systemFontName() override;
    NSmartPtr<NString> systemBoldFontName() override;
    float descent() override;
    float capHeight() override;
    float xHeight() override;
    float ascent();
    float leading();

    // The platform font; null only when creation failed.
    const vct::FontRef& ctFont() const { return m_ctFont; }

    // The platform traits of a style: bold 2, italic 1, both 3, else 0.
    static uint32_t convertStyle(NFontStyle style);

private:
    NResult init(vct::FontRef font, NString* name, float size, NFontStyle style, bool measureGlyphMetrics);

    vct::FontRef m_ctFont;
    vct::FontDescriptorRef m_descriptor;
};
