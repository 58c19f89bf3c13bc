/*
 * Keeps a layout together with the lines of it that fit, converting their y-down positions to y-up
 * origins once at construction, so that drawing only has to translate to each origin.
 */
#include "VctFrame.h"

#include <cairo.h>

#include "VctLayout.h"

namespace vct {

Frame::Frame(std::unique_ptr<const layout::Layout> layout, ParagraphStyle style, vcg::Rect bounds,
             const std::vector<layout::PlacedLine>& lines)
    : m_layout(std::move(layout)), m_style(style), m_bounds(vcg::rectStandardize(bounds))
{
    double top = m_bounds.maxY();
    for (const layout::PlacedLine& line : lines) {
        m_lines.push_back(line.index);
        // Baselines are measured down from the top edge: with maxY 200 and a baseline of 12, the
        // origin lies at y 188. Both vectors grow together, as draw() pairs them by index.
        m_origins.push_back(LineOrigin{vcg::Point{m_bounds.origin.x + line.x, top - line.baseline}, line.width});
    }
}

Frame::~Frame() = default;

std::vector<Frame::LineOrigin> Frame::lineOrigins() const { return m_origins; }

void Frame::draw(vcg::Context& context) const
{
    if (context.paintsNothing() || m_lines.empty())
        return;
    cairo_t* cairo = context.cairoContext();
    bool clip = m_style.lineBreakMode == LineBreakMode::Clipping;
    if (clip) {
        cairo_save(cairo);
        // Clears any path the context still holds, which would otherwise become part of the clip.
        cairo_new_path(cairo);
        cairo_rectangle(cairo, m_bounds.origin.x, m_bounds.origin.y, m_bounds.size.width, m_bounds.size.height);
        cairo_clip(cairo);
    }
    for (size_t i = 0; i < m_lines.size(); ++i)
        layout::drawLine(context, *m_layout, m_lines[i],
                         vcg::AffineTransform::translation(m_origins[i].origin.x, m_origins[i].origin.y));
    if (clip)
        cairo_restore(cairo);
}

} // namespace vct
