/*
 * Turns attributed text into Pango layouts, breaks and places their lines, and draws them.
 * create() makes a layout with its text and attributes but without the paragraph style. For text
 * in a box, applyParagraphStyle() must come next and then placeLines(), with the same style and
 * width, because the two share the work of aligning: Pango aligns broken lines, placeLines() the
 * clipped ones. Layouts made on one thread share that thread's Pango context, which also supplies
 * the fallback font. Positions stay y-down until drawLine() flips them.
 */
#include "VctLayout.h"

#include <algorithm>
#include <cairo.h>
#include <string>

namespace vct::layout {

namespace {

// The layout context of the calling thread.
class ThreadContext {
public:
    ThreadContext()
    {
        m_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        // At 72 dots per inch a point is one unit, so a font of size 12 is laid out 12 units to
        // the em.
        pango_cairo_context_set_resolution(m_context, 72);
        pango_context_set_round_glyph_positions(m_context, FALSE);
        // The description stays on the context, where create() reads it back as the fallback for
        // font spans without a font.
        if (FontRef font = Font::createWithName("Helvetica", 12))
            pango_context_set_font_description(m_context, font->pangoDescription());
    }
    // Only the context is released: the default font map belongs to Pango.
    ~ThreadContext() { g_object_unref(m_context); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    PangoContext* get() const { return m_context; }

private:
    PangoContext* m_context;
};

PangoContext* threadContext()
{
    // Built on a thread's first call and destroyed when that thread ends, so layouts must not
    // outlive or leave their thread.
    static thread_local ThreadContext s_context;
    return s_context.get();
}

// Rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768. The value must lie between 0 and 1,
// as nothing clamps it here.
guint16 channel(double value) { return guint16(value * 65535 + 0.5); }

// Sets the byte range, end exclusive, and hands the same attribute back so that the call can be
// nested. The list it is then added to takes ownership.
PangoAttribute* ranged(PangoAttribute* attribute, const AttributedString::Span& span)
{
    attribute->start_index = guint(span.start);
    attribute->end_index = guint(span.end);
    return attribute;
}

// Alpha 0 is not an alpha to the layout engine; 1 of 65535 draws nothing
// either.
guint16 alpha(double value) { return std::max<guint16>(1, channel(value)); }

// Pango keeps colour and alpha as separate attributes, so each span adds two. A missing colour
// means opaque black for a foreground, but no attribute at all for a background.
void addColor(PangoAttrList* list, const AttributedString::Span& span)
{
    static const double kBlack[4] = {0, 0, 0, 1};
    const double* c = span.color ? span.color->components() : kBlack;
    if (span.kind == AttributedString::Kind::Background) {
        if (!span.color)
            return;
        pango_attr_list_change(list, ranged(pango_attr_background_new(channel(c[0]), channel(c[1]), channel(c[2])), span));
        pango_attr_list_change(list, ranged(pango_attr_background_alpha_new(alpha(c[3])), span));
    } else {
        // Changing the list, rather than inserting, lets a later span replace an earlier one of
        // the same kind where they overlap.
        pango_attr_list_change(list, ranged(pango_attr_foreground_new(channel(c[0]), channel(c[1]), channel(c[2])), span));
        pango_attr_list_change(list, ranged(pango_attr_foreground_alpha_new(alpha(c[3])), span));
    }
}

// The length of the line or paragraph separator (LF, CR, NEL, LS, PS)
// that starts at the byte, or 0.
size_t separatorLength(const std::string& text, size_t at)
{
    unsigned char byte = static_cast<unsigned char>(text[at]);
    // CR LF counts as two separators of one byte each, and so becomes two zero width spaces.
    if (byte == '\n' || byte == '\r')
        return 1;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85)
        return 2;
    if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9))
        return 3;
    return 0;
}

// The text with each separator replaced by a zero width space, which the
// layout engine neither shows nor breaks at in one paragraph (it would
// show a symbol for the separator), and the new offset of each old one.
// False when there is no separator.
bool hideSeparators(const std::string& text, std::string& hidden, std::vector<size_t>& offsets)
{
    // Looks for the first separator before copying anything: text without one leaves both outputs
    // untouched, and the caller goes on with the original string.
    size_t at = 0;
    while (at < text.size() && !separatorLength(text, at))
        ++at;
    if (at == text.size())
        return false;
    hidden.assign(text, 0, at);
    // One entry more than there are bytes, because a span's end may equal the text's size.
    offsets.resize(text.size() + 1);
    for (size_t i = 0; i < at; ++i)
        offsets[i] = i;
    while (at < text.size()) {
        size_t length = separatorLength(text, at);
        if (length) {
            // Each byte of a separator maps to the start of its replacement. For "a", LF, "b" the
            // new text has 5 bytes, and the offsets are 0, 1, 4, 5.
            for (size_t i = 0; i < length; ++i)
                offsets[at + i] = hidden.size();
            hidden += "\xE2\x80\x8B";
            at += length;
        } else {
            offsets[at++] = hidden.size();
            hidden += text[at - 1];
        }
    }
    offsets[text.size()] = hidden.size();
    return true;
}

} // namespace

PangoLayout* create(const AttributedString& text, bool singleParagraph)
{
    PangoContext* context = threadContext();
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, singleParagraph);
    std::string hidden;
    std::vector<size_t> offsets;
    bool moved = singleParagraph && hideSeparators(text.utf8(), hidden, offsets);
    const std::string& utf8 = moved ? hidden : text.utf8();
    // Pango copies the text, so the local string may go when this function returns.
    pango_layout_set_text(layout, utf8.data(), int(utf8.size()));
    PangoAttrList* list = pango_attr_list_new();
    // Words broken across lines get no hyphen.
    pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
    const PangoFontDescription* fallback = pango_context_get_font_description(context);
    // Taken by value, since the offsets may be rewritten below while the text itself stays const.
    for (AttributedString::Span span : text.spans()) {
        if (span.start == span.end)
            continue;
        // Attributes index the string given to Pango. A replacement can be longer than its
        // separator, so old offsets would land too early in the new text.
        if (moved) {
            span.start = offsets[span.start];
            span.end = offsets[span.end];
        }
        switch (span.kind) {
        case AttributedString::Kind::Font:
            pango_attr_list_change(
                list, ranged(pango_attr_font_desc_new(span.font ? span.font->pangoDescription() : fallback), span));
            break;
        case AttributedString::Kind::Foreground:
        case AttributedString::Kind::Background:
            addColor(list, span);
            break;
        case AttributedString::Kind::Ligatures:
            pango_attr_list_change(list, ranged(pango_attr_font_features_new(span.ligatures ? "liga 1" : "liga 0"), span));
            break;
        // Paragraph settings are not attributes of a range; applyParagraphStyle() sets them on the
        // whole layout.
        case AttributedString::Kind::Paragraph:
            break;
        }
    }
    pango_layout_set_attributes(layout, list);
    // The layout holds its own reference to the list by now.
    pango_attr_list_unref(list);
    return layout;
}

namespace {

// Widths from this on are unlimited: the layout engine counts in 32-bit
// fixed point with 10 bits of fraction.
constexpr double kMaxWidth = 2.0e6;

// At the limit, 2.0e6 * 1024 is 2,048,000,000, still below the 32-bit maximum of 2,147,483,647.
// The negated comparison makes NaN unlimited too.
bool unlimited(double width) { return !(width < kMaxWidth); }

} // namespace

void applyParagraphStyle(PangoLayout* layout, ParagraphStyle style, double width)
{
    // Written as a negation so that NaN becomes 0 like a negative width. A negative value passed
    // on to Pango would turn breaking off instead.
    if (!(width > 0))
        width = 0;
    bool clip = style.lineBreakMode == LineBreakMode::Clipping;
    // Pango takes -1 as no width. Otherwise the width goes over in Pango units, cut to a whole
    // number: 100.5 becomes 102912.
    pango_layout_set_width(layout, clip || unlimited(width) ? -1 : int(width * PANGO_SCALE));
    PangoEllipsizeMode ellipsis = PANGO_ELLIPSIZE_NONE;
    switch (style.lineBreakMode) {
    case LineBreakMode::WordWrapping:
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        break;
    case LineBreakMode::CharWrapping:
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        break;
    case LineBreakMode::Clipping:
        break;
    case LineBreakMode::TruncatingHead:
        ellipsis = PANGO_ELLIPSIZE_START;
        break;
    case LineBreakMode::TruncatingTail:
        ellipsis = PANGO_ELLIPSIZE_END;
        break;
    case LineBreakMode::TruncatingMiddle:
        ellipsis = PANGO_ELLIPSIZE_MIDDLE;
        break;
    }
    // Set for wrapping and clipping as well, so that no earlier truncation mode stays on the
    // layout.
    pango_layout_set_ellipsize(layout, ellipsis);
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    // Clipped lines have no width set, and Pango would align them to the widest line instead of
    // the box. They stay left-aligned here, and placeLines() moves them.
    if (!clip && style.alignment == TextAlignment::Right)
        alignment = PANGO_ALIGN_RIGHT;
    else if (!clip && style.alignment == TextAlignment::Center)
        alignment = PANGO_ALIGN_CENTER;
    pango_layout_set_alignment(layout, alignment);
    pango_layout_set_justify(layout, !clip && style.alignment == TextAlignment::Justified);
}

std::vector<PlacedLine> placeLines(PangoLayout* layout, ParagraphStyle style, double width, double height)
{
    std::vector<PlacedLine> lines;
    bool place = style.lineBreakMode == LineBreakMode::Clipping && !unlimited(width);
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    int index = 0;
    // The test comes last because a Pango layout has at least one line, even for empty text.
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
        PlacedLine line{index++, pixels(logical.x), pixels(pango_layout_iter_get_baseline(iterator)),
                        pixels(logical.width), pixels(logical.y + logical.height)};
        // The tolerance of one Pango unit keeps a line that ends exactly at the height despite
        // rounding. Lines ending at 14, 28 and 42 in a height of 30 give two; the result is empty
        // if even the first is too tall.
        if (line.bottom > height + 1.0 / PANGO_SCALE)
            break;
        if (place) {
            // A line wider than the box gets a negative x: 140 in a width of 100 starts at -40
            // when right-aligned and at -20 when centred.
            if (style.alignment == TextAlignment::Right)
                line.x = width - line.width;
            else if (style.alignment == TextAlignment::Center)
                line.x = (width - line.width) / 2;
        }
        lines.push_back(line);
    } while (pango_layout_iter_next_line(iterator));
    pango_layout_iter_free(iterator);
    return lines;
}

void drawLine(vcg::Context& context, PangoLayoutLine* line, const vcg::AffineTransform& textMatrix)
{
    // A singular matrix would put the Cairo context into an error state that restoring does not
    // clear.
    if (context.paintsNothing() || !textMatrix.isInvertible())
        return;
    cairo_t* cairo = context.cairoContext();
    cairo_save(cairo);
    cairo_matrix_t matrix{textMatrix.a, textMatrix.b, textMatrix.c, textMatrix.d, textMatrix.tx, textMatrix.ty};
    cairo_transform(cairo, &matrix);
    // Text space is y-up like user space; the layout engine draws y-down.
    cairo_scale(cairo, 1, -1);
    // Pango puts the left end of the baseline at the current point.
    cairo_move_to(cairo, 0, 0);
    // Black is for text without a foreground attribute; where there is one, Pango uses its colour
    // instead.
    cairo_set_source_rgba(cairo, 0, 0, 0, 1);
    pango_cairo_show_layout_line(cairo, line);
    cairo_restore(cairo);
}

} // namespace vct::layout
