// Lines of attributed text placed in a rectangle (made by a framesetter).
// A frame belongs to the thread that made it.
#pragma once

#include <memory>
#include <vector>

#include "VcgContext.h"
#include "VctAttributedString.h"

namespace vct {

namespace layout {
// A laid-out text and its placed lines; opaque outside the layer.
class Layout;
struct PlacedLine;
} // namespace layout

class Frame;
typedef std::shared_ptr<const Frame> FrameRef;

class Frame {
public:
    // A line's baseline origin in the context's y-up space, and its
    // typographic width.
    struct LineOrigin {
        vcg::Point origin;
        double width;
    };

    // Draws the lines upright at their origins; text that is clipped,
    // not broken, is cut at the frame's edges.
    void draw(vcg::Context& context) const;
    const vcg::Rect& bounds() const { return m_bounds; }
    std::vector<LineOrigin> lineOrigins() const;

    // The layout set up for the bounds, and the lines of it that fit.
    Frame(std::unique_ptr<const layout::Layout> layout, ParagraphStyle style, vcg::Rect bounds,
          const std::vector<layout::PlacedLine>& lines);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

private:
    std::unique_ptr<const layout::Layout> m_layout;
    ParagraphStyle m_style;
    vcg::Rect m_bounds;
    std::vector<int> m_lines;
    std::vector<LineOrigin> m_origins;
};

} // namespace vct
