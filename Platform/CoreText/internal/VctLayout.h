// The layout engine behind lines and frames (Pango over Cairo), for the
// layer's own classes. Each thread has its own layout context: a layout
// belongs to the thread that made it.
//
// Text is laid out for a device with one unit a pixel, without hinting and
// without rounding glyph positions, and drawn with greyscale antialiasing,
// so that measured advances are the fonts' own, scaled to the size.
//
// Speed: a font or foreground colour that covers the whole text becomes
// the layout's font and the colour it is drawn with, not an attribute;
// and single-paragraph layouts are kept in a small cache of each thread,
// so that measuring a text and then drawing it lays it out once.
#pragma once

#include <pango/pangocairo.h>
#include <string>
#include <vector>

#include "VcgContext.h"
#include "VctAttributedString.h"
#include "VctLayoutHandle.h"

namespace vct::layout {

// Pango units to pixels.
inline double pixels(int units) { return double(units) / PANGO_SCALE; }

// The text laid out in one paragraph (line and paragraph separators do
// not break it), from the thread's cache: the layout must not be changed.
Layout lineLayout(const AttributedString& text);

// A new layout of the text in paragraphs, for the caller to set up
// (applyParagraphStyle); words broken across lines get no hyphen.
Layout paragraphLayout(const AttributedString& text);

// Whether the text holds a line or paragraph separator (LF, CR, NEL, LS,
// PS).
bool hasSeparators(const std::string& utf8);

// Sets the layout up to break its lines by the paragraph style in a box
// of the width (unlimited when infinite or too large for the layout
// engine). Clipped lines are not broken and are laid out left-aligned:
// placing them is the caller's work.
void applyParagraphStyle(PangoLayout* layout, ParagraphStyle style, double width);

// Whether a width counts as unlimited.
bool unlimited(double width);

// Whether a line whose bottom lies at `bottom` fits into the height.
inline bool fits(double bottom, double height) { return bottom <= height + 1.0 / PANGO_SCALE; }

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

// The text in paragraphs set up by the paragraph style for a box of the
// width, laid out only as far as it takes to find the lines that fit into
// the height (all of it for an unlimited height), which go to `lines`
// placed as placeLines places them.
Layout frameLayout(const AttributedString& text, ParagraphStyle style, double width, double height,
                   std::vector<PlacedLine>& lines);

// The bytes of UTF-8 text this thread has handed to the layout engine.
size_t laidOutBytes();

// Draws one line of the layout with its baseline's left end at the origin
// of the text matrix, glyphs upright in the context's y-up space. Nothing
// when the context paints nothing or the matrix is singular, nor when the
// glyphs would be smaller or larger on the device than fonts may be
// (Font::kMinimumSize, Font::kMaximumSize).
void drawLine(vcg::Context& context, const Layout& layout, int line, const vcg::AffineTransform& textMatrix);

} // namespace vct::layout
