// Fonts of the text layer. A font is one face of an installed font file,
// found through fontconfig, at a size in pixels (points at 72 dots per
// inch); its metrics come from the face's tables, read through FreeType
// and HarfBuzz, the same way the layout engine reads them. Fonts and
// descriptors are immutable and may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vct {

namespace layout {
// The layout engine's name of a face or font; opaque outside the layer.
struct FontDescription;
} // namespace layout

enum FontSymbolicTraits : uint32_t {
    FontTraitItalic = 1u << 0,
    FontTraitBold = 1u << 1,
};

// What identifies a face and its metrics in font units.
struct FontFace {
    std::string file;
    int index = 0;
    std::string family;
    std::string styleName;
    std::string postScriptName;
    // fontconfig's scales (FC_WEIGHT_*, FC_SLANT_*, FC_WIDTH_*).
    int weight = 0;
    int slant = 0;
    int width = 0;
    double unitsPerEm = 0;
    // Distances from the baseline, both positive for the usual glyphs.
    double ascender = 0;
    double descender = 0;
    double lineGap = 0;
    double capHeight = 0;
    double xHeight = 0;
    // The face as the layout engine names it, without a size.
    std::shared_ptr<const layout::FontDescription> layoutDescription;
};

class FontDescriptor;
class Font;
typedef std::shared_ptr<const FontDescriptor> FontDescriptorRef;
typedef std::shared_ptr<const Font> FontRef;

// One face, without a size.
class FontDescriptor {
public:
    const FontFace& face() const { return *m_face; }
    const std::string& postScriptName() const { return m_face->postScriptName; }

    explicit FontDescriptor(std::shared_ptr<const FontFace> face) : m_face(std::move(face)) {}
    const std::shared_ptr<const FontFace>& sharedFace() const { return m_face; }

private:
    std::shared_ptr<const FontFace> m_face;
};

// Sizes: a size of 0 or less means 12; one that is not finite (not a
// number, or infinite) makes no font; the others are brought within
// kMinimumSize and kMaximumSize, the sizes whose glyphs the layout engine
// and the rasteriser handle (a smaller size than the minimum rounds to
// nothing in the layout engine's units, a larger one than the maximum
// has glyphs beyond what FreeType and Cairo's glyph images can hold, and
// either would leave fonts of the thread unusable).
class Font {
public:
    static constexpr double kMinimumSize = 1.0 / 16;
    static constexpr double kMaximumSize = 4096;

    // The face whose PostScript name is `name`, else the face that
    // fontconfig matches for the family `name` (a substitute when no such
    // family is installed). Null only when no font can be found at all,
    // or for a size that is not finite.
    static FontRef createWithName(const char* name, double size);
    // The descriptor's face at the size; null without a descriptor.
    static FontRef createWithFontDescriptor(const FontDescriptorRef& descriptor, double size);
    // The face of the same family whose traits are `traits` for the bits
    // in `mask` and this face's for the others, at `size` (0 or less: this
    // font's size). Null when the family has no such face.
    FontRef createCopyWithSymbolicTraits(double size, uint32_t traits, uint32_t mask) const;

    double size() const { return m_size; }
    double ascent() const;
    double descent() const;
    double leading() const;
    double capHeight() const;
    double xHeight() const;
    uint32_t symbolicTraits() const;
    const std::string& postScriptName() const { return m_descriptor->postScriptName(); }
    const std::string& familyName() const { return m_descriptor->face().family; }
    const FontDescriptorRef& fontDescriptor() const { return m_descriptor; }

    // For the layout code: the face as the layout engine names it, at
    // this font's size.
    const layout::FontDescription& layoutDescription() const { return *m_description; }

    Font(FontDescriptorRef descriptor, double size);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    double scaled(double units) const;

    FontDescriptorRef m_descriptor;
    double m_size;
    std::unique_ptr<layout::FontDescription> m_description;
};

} // namespace vct
