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
    PangoLayout* layout = layout::create(*m_text, false);
    layout::applyParagraphStyle(layout, style, constraints.width);
    vcg::Size size;
    for (const layout::PlacedLine& line : layout::placeLines(layout, style, constraints.width, constraints.height)) {
        size.width = std::max(size.width, line.width);
        size.height = line.bottom;
    }
    g_object_unref(layout);
    return size;
}

FrameRef Framesetter::createFrame(const vcg::Path& path) const
{
    if (path.isEmpty())
        return nullptr;
    return std::make_shared<const Frame>(layout::create(*m_text, false), m_text->paragraphStyle(),
                                         path.boundingBox());
}

} // namespace vct
