// The layout engine behind lines and frames (Pango over Cairo), for the
// layer's own classes. Each thread has its own layout context: a layout
// belongs to the thread that made it.
//
// Text is laid out for a device with one unit a pixel, without hinting and
// without rounding glyph positions, and drawn with greyscale antialiasing,
// so that measured advances are the fonts' own, scaled to the size.
#pragma once

#include <pango/pangocairo.h>
#include <vector>

#include "VcgContext.h"
#include "VctAttributedString.h"

namespace vct::layout {

// Pango units to pixels.
inline double pixels(int units) { return double(units) / PANGO_SCALE; }

// A new layout of the text with its attributes (the paragraph style
// excepted); the caller owns it. With `singleParagraph`, line and
// paragraph separators do not break the text.
PangoLayout* create(const AttributedString& text, bool singleParagraph);

// Sets the layout up to break its lines by the paragraph style in a box
// of the width (unlimited when infinite or too large for the layout
// engine). Clipped lines are not broken and are laid out left-aligned:
// placing them is the caller's work.
void applyParagraphStyle(PangoLayout* layout, ParagraphStyle style, double width);

// A laid-out line, in the layout's y-down pixels from the top-left corner
// of its box.
struct PlacedLine {
    int index;
    double x;
    double baseline;
    double width;
    double bottom;
};

// The lines, from the first, that lie entirely within the height, placed
// as the paragraph style says in a box of the width.
std::vector<PlacedLine> placeLines(PangoLayout* layout, ParagraphStyle style, double width, double height);

// Draws one line with its baseline's left end at the text-space origin of
// the context's text matrix (translated by `x`, `y` in user space), glyphs
// upright in the context's y-up space. Nothing when the context paints
// nothing or the matrix is singular.
void drawLine(vcg::Context& context, PangoLayoutLine* line, const vcg::AffineTransform& textMatrix);

} // namespace vct::layout
