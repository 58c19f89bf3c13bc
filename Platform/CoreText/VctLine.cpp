/*
 * Lays text out once as a single unbroken line and answers measurements from that stored layout.
 * The queries read the layout's first Pango line, convert its units to pixels and, for vertical
 * positions, turn y-down into y-up. Only the leading is kept separately, as Pango's extents do not
 * report it.
 */
#include "VctLine.h"

#include <algorithm>

#include "VctLayout.h"

namespace vct {

double GlyphRun::typographicWidth() const
{
    double width = 0;
    for (double advance : advances)
        width += advance;
    return width;
}

LineRef Line::create(const AttributedString& text)
{
    double leading = 0;
    // Takes the largest leading among fonts that cover some text; it stays 0 when no span names a
    // font.
    for (const AttributedString::Span& span : text.spans())
        if (span.kind == AttributedString::Kind::Font && span.font && span.start < span.end)
            leading = std::max(leading, span.font->leading());
    return std::make_shared<const Line>(std::make_unique<const layout::Layout>(layout::lineLayout(text)), leading);
}

Line::Line(std::unique_ptr<const layout::Layout> layout, double leading)
    : m_layout(std::move(layout)), m_leading(leading)
{
}

Line::~Line() = default;

namespace {

PangoLayoutLine* lineOf(const layout::Layout& layout) { return pango_layout_get_line_readonly(layout.get(), 0); }

} // namespace

void Line::draw(vcg::Context& context) const { layout::drawLine(context, *m_layout, 0, context.textMatrix()); }

double Line::typographicBounds(double* ascent, double* descent, double* leading) const
{
    PangoRectangle logical;
    pango_layout_line_get_extents(lineOf(*m_layout), nullptr, &logical);
    // Extents are relative to the baseline with y downwards, so the top is negative: y -9 and
    // height 12 give ascent 9 and descent 3.
    if (ascent)
        *ascent = layout::pixels(-logical.y);
    if (descent)
        *descent = layout::pixels(logical.y + logical.height);
    if (leading)
        *leading = m_leading;
    return layout::pixels(logical.width);
}

vcg::Rect Line::imageBounds() const
{
    PangoRectangle ink;
    pango_layout_line_get_extents(lineOf(*m_layout), &ink, nullptr);
    // Text of spaces alone has advances but no ink.
    if (ink.width <= 0 || ink.height <= 0)
        return vcg::Rect{};
    // The y-down bottom edge, negated, becomes the y-up origin: ink from -9 with height 11 ends at
    // 2, so y is -2.
    return vcg::makeRect(layout::pixels(ink.x), layout::pixels(-(ink.y + ink.height)), layout::pixels(ink.width),
                         layout::pixels(ink.height));
}

std::vector<GlyphRun> Line::glyphRuns() const
{
    std::vector<GlyphRun> runs;
    for (GSList* item = lineOf(*m_layout)->runs; item; item = item->next) {
        const PangoGlyphString* glyphs = static_cast<PangoLayoutRun*>(item->data)->glyphs;
        GlyphRun run;
        run.advances.resize(size_t(glyphs->num_glyphs));
        for (int i = 0; i < glyphs->num_glyphs; ++i)
            run.advances[size_t(i)] = layout::pixels(glyphs->glyphs[i].geometry.width);
        runs.push_back(std::move(run));
    }
    return runs;
}

size_t Line::glyphCount() const
{
    size_t count = 0;
    // Counts straight from the runs, without building the advances as glyphRuns() does.
    for (GSList* item = lineOf(*m_layout)->runs; item; item = item->next)
        count += size_t(static_cast<PangoLayoutRun*>(item->data)->glyphs->num_glyphs);
    return count;
}

} // namespace vct
