#include "VctFramesetter.h"

#include <algorithm>

#include "VctLayout.h"

namespace vct {

size_t laidOutBytes() { return layout::laidOutBytes(); }

FramesetterRef Framesetter::create(AttributedStringRef text)
{
    if (!text)
        return nullptr;
    return std::make_shared<const Framesetter>(std::move(text));
}

vcg::Size Framesetter::suggestFrameSize(vcg::Size constraints) const
{
    ParagraphStyle style = m_text->paragraphStyle();
    // A long text that may need breaking is measured only as far as the
    // height shows of it, below.
    constexpr size_t kLongText = 4096;
    bool mayBreak = style.lineBreakMode != LineBreakMode::Clipping && !layout::unlimited(constraints.width);
    if (!layout::hasSeparators(m_text->utf8()) && !(mayBreak && m_text->utf8().size() > kLongText)) {
        // One paragraph that needs no breaking is the line of the text,
        // which drawing it at a point lays out the same way.
        layout::Layout line = layout::lineLayout(*m_text);
        PangoRectangle logical;
        pango_layout_get_extents(line.get(), nullptr, &logical);
        double width = layout::pixels(logical.width), bottom = layout::pixels(logical.y + logical.height);
        if (style.lineBreakMode == LineBreakMode::Clipping || layout::unlimited(constraints.width)
            || width <= constraints.width) {
            if (!layout::fits(bottom, constraints.height))
                return vcg::Size{};
            return vcg::Size{width, bottom};
        }
    }
    std::vector<layout::PlacedLine> lines;
    layout::frameLayout(*m_text, style, constraints.width, constraints.height, lines);
    vcg::Size size;
    for (const layout::PlacedLine& line : lines) {
        size.width = std::max(size.width, line.width);
        size.height = line.bottom;
    }
    return size;
}

FrameRef Framesetter::createFrame(const vcg::Path& path) const
{
    if (path.isEmpty())
        return nullptr;
    vcg::Rect bounds = vcg::rectStandardize(path.boundingBox());
    ParagraphStyle style = m_text->paragraphStyle();
    std::vector<layout::PlacedLine> lines;
    layout::Layout laid = layout::frameLayout(*m_text, style, bounds.size.width, bounds.size.height, lines);
    return std::make_shared<const Frame>(std::make_unique<const layout::Layout>(std::move(laid)), style, bounds, lines);
}

} // namespace vct
