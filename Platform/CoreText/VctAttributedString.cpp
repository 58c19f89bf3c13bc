/*
 * Converts UTF-16 text to UTF-8 once, in the constructor, and keeps a table from UTF-16 positions
 * to byte offsets. The setters append spans whose byte ranges come from that table. Earlier spans
 * are neither removed nor trimmed, so where spans of one kind overlap, their order in the list
 * tells which was set last.
 */
#include "VctAttributedString.h"

namespace vct {

namespace {

void appendUTF8(std::string& text, uint32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | code >> 6);
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC takes this form and becomes the bytes E2 82 AC.
        text += char(0xE0 | code >> 12);
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | code >> 18);
        text += char(0x80 | (code >> 12 & 0x3F));
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

} // namespace

AttributedStringRef AttributedString::create(const char16_t* units, size_t length)
{
    return std::make_shared<AttributedString>(units, units ? length : 0);
}

AttributedString::AttributedString(const char16_t* units, size_t length)
{
    m_utf8.reserve(length);
    m_offsets.reserve(length + 1);
    for (size_t i = 0; i < length; ++i) {
        m_offsets.push_back(uint32_t(m_utf8.size()));
        uint32_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            appendUTF8(m_utf8, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // The second unit of a pair starts nowhere: it maps past the
            // character, so that a range never splits it.
            m_offsets.push_back(uint32_t(m_utf8.size()));
            ++i;
            continue;
        }
        // The layout engine ends its text at a zero byte: U+0000 shows as
        // the replacement character, like an unpaired surrogate.
        appendUTF8(m_utf8, (unit >= 0xD800 && unit < 0xE000) || unit == 0 ? 0xFFFD : unit);
    }
    // This entry for the end makes the table one longer than the text: length() subtracts it, and
    // a span reaching the end reads it.
    m_offsets.push_back(uint32_t(m_utf8.size()));
}

AttributedString::Span& AttributedString::addSpan(Kind kind, Range range)
{
    size_t count = length();
    size_t start = range.location < count ? range.location : count;
    // Comparing against the remaining room avoids an overflowing sum: location 2 with the largest
    // size_t as length, in a text of 5, ends at 5.
    size_t end = range.length < count - start ? start + range.length : count;
    m_spans.push_back(Span{kind, m_offsets[start], m_offsets[end], nullptr, nullptr, ParagraphStyle{}, true});
    // The reference holds only until the next span is added, which may move the vector's storage;
    // the setters use it at once.
    return m_spans.back();
}

void AttributedString::setFont(Range range, FontRef font) { addSpan(Kind::Font, range).font = std::move(font); }

void AttributedString::setForegroundColor(Range range, vcg::ColorRef color)
{
    addSpan(Kind::Foreground, range).color = std::move(color);
}

void AttributedString::setBackgroundColor(Range range, vcg::ColorRef color)
{
    addSpan(Kind::Background, range).color = std::move(color);
}

void AttributedString::setParagraphStyle(Range range, ParagraphStyle style)
{
    addSpan(Kind::Paragraph, range).paragraph = style;
}

void AttributedString::setLigatures(Range range, bool enabled) { addSpan(Kind::Ligatures, range).ligatures = enabled; }

ParagraphStyle AttributedString::paragraphStyle() const
{
    ParagraphStyle style;
    // The last matching span wins, and the test of the end skips empty ranges at the start.
    for (const Span& span : m_spans)
        if (span.kind == Kind::Paragraph && span.start == 0 && span.end > 0)
            style = span.paragraph;
    return style;
}

} // namespace vct
