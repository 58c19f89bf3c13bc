// One line of attributed text, laid out without breaking: line and
// paragraph separators do not start new lines. Its origin is the left end
// of its baseline. A line belongs to the thread that made it.
#pragma once

#include <memory>
#include <vector>

#include "VcgContext.h"
#include "VctAttributedString.h"

namespace vct {

namespace layout {
// A laid-out text; opaque outside the layer.
class Layout;
} // namespace layout

class Line;
typedef std::shared_ptr<const Line> LineRef;

// Glyphs of one font in visual order.
struct GlyphRun {
    // The typographic advance of each glyph, in pixels.
    std::vector<double> advances;

    double typographicWidth() const;
};

class Line {
public:
    static LineRef create(const AttributedString& text);

    // Draws the line with its origin at the context's text position,
    // oriented by the text matrix; the text matrix is not changed.
    void draw(vcg::Context& context) const;
    // The typographic width (the sum of the advances); the largest ascent,
    // descent and leading of its fonts go to the pointers that are given.
    double typographicBounds(double* ascent, double* descent, double* leading) const;
    // The rectangle that the glyphs' ink covers, relative to the origin,
    // y upwards; the zero rectangle when nothing is inked.
    vcg::Rect imageBounds() const;
    std::vector<GlyphRun> glyphRuns() const;
    size_t glyphCount() const;

    Line(std::unique_ptr<const layout::Layout> layout, double leading);
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

private:
    std::unique_ptr<const layout::Layout> m_layout;
    double m_leading;
};

} // namespace vct
