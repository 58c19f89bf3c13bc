#include "VctFramesetter.h"

#include <algorithm>

#include "VctLayout.h"

namespace vct {

FramesetterRef Framesetter::create(AttributedStringRef text)
{
    if (!text)
        return nullptr;
    return std::make_shared<const Framesetter>(std::move(text));
}

vcg::Size Framesetter::suggestFrameSize(vcg::Size constraints) const
{
    ParagraphStyle style = m_text->paragraphStyle();
    if (!layout::hasSeparators(m_text->utf8())) {
        // One paragraph that needs no breaking is the line of the text,
        // which drawing it at a point lays out the same way.
        layout::Layout line = layout::lineLayout(*m_text);
        PangoRectangle logical;
        pango_layout_get_extents(line.get(), nullptr, &logical);
        double width = layout::pixels(logical.width), bottom = layout::pixels(logical.y + logical.height);
        if (style.lineBreakMode == LineBreakMode::Clipping || layout::unlimited(constraints.width) ||
            width <= constraints.width) {
            if (!layout::fits(bottom, constraints.height))
                return vcg::Size{};
            return vcg::Size{width, bottom};
        }
    }
    layout::Layout paragraphs = layout::paragraphLayout(*m_text);
    layout::applyParagraphStyle(paragraphs.get(), style, constraints.width);
    vcg::Size size;
    for (const layout::PlacedLine& line :
         layout::placeLines(paragraphs.get(), style, constraints.width, constraints.height)) {
        size.width = std::max(size.width, line.width);
        size.height = line.bottom;
    }
    return size;
}

FrameRef Framesetter::createFrame(const vcg::Path& path) const
{
    if (path.isEmpty())
        return nullptr;
    return std::make_shared<const Frame>(layout::paragraphLayout(*m_text), m_text->paragraphStyle(),
                                         path.boundingBox());
}

} // namespace vct
