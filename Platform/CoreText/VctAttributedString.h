// Text with attributes over ranges of it, the input of lines and frames.
// Positions and lengths count UTF-16 code units, as the program's strings
// do; unpaired surrogates and U+0000 are laid out as U+FFFD (so the UTF-8
// text the layout code reads holds no zero byte).
//
// Attributes: the font (without one, or a null one, Helvetica at 12), the
// foreground colour (opaque black without one or with a null one), the
// background colour (behind the run's line box; none without one, and a
// null one changes nothing), the paragraph style (taken from the
// first character: alignment and line breaking of frames) and whether
// standard ligatures are used (they are unless turned off). Setting an
// attribute over a range replaces that attribute there; a range reaching
// past the end is cut at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VcgColor.h"
#include "VctFont.h"

namespace vct {

struct Range {
    size_t location = 0;
    size_t length = 0;
};

enum class TextAlignment {
    Left,
    Right,
    Center,
    Justified,
    Natural
};

enum class LineBreakMode {
    WordWrapping,
    CharWrapping,
    Clipping,
    TruncatingHead,
    TruncatingTail,
    TruncatingMiddle
};

// How frames place and break the lines of a paragraph: left-aligned (for
// left-to-right text, as Natural) and wrapped at word boundaries unless
// said otherwise.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
};

class AttributedString;
typedef std::shared_ptr<AttributedString> AttributedStringRef;

class AttributedString {
public:
    enum class Kind {
        Font,
        Foreground,
        Background,
        Paragraph,
        Ligatures
    };

    // An attribute over bytes [start, end) of the UTF-8 text.
    struct Span {
        Kind kind;
        size_t start;
        size_t end;
        FontRef font;
        vcg::ColorRef color;
        ParagraphStyle paragraph;
        bool ligatures;
    };

    static AttributedStringRef create(const char16_t* units, size_t length);

    size_t length() const { return m_offsets.size() - 1; }
    Range wholeRange() const { return Range{0, length()}; }

    void setFont(Range range, FontRef font);
    void setForegroundColor(Range range, vcg::ColorRef color);
    void setBackgroundColor(Range range, vcg::ColorRef color);
    void setParagraphStyle(Range range, ParagraphStyle style);
    void setLigatures(Range range, bool enabled);

    // For the layout code.
    const std::string& utf8() const { return m_utf8; }
    // In the order they were set.
    const std::vector<Span>& spans() const { return m_spans; }
    // The paragraph style of the first character.
    ParagraphStyle paragraphStyle() const;

    AttributedString(const char16_t* units, size_t length);

private:
    Span& addSpan(Kind kind, Range range);

    std::string m_utf8;
    // The UTF-8 offset of each UTF-16 position, and of the end.
    std::vector<uint32_t> m_offsets;
    std::vector<Span> m_spans;
};

} // namespace vct
