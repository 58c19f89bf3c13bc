// Shared set-up of the text layer's tests: the pinned fonts, the font
// file's own tables read by Python, and text drawn into bitmap contexts.
#pragma once

#include <map>
#include <string>

#include "../CoreGraphics/CoreGraphicsTestSupport.h"
#include "PinnedFonts.h"
#include "VctAttributedString.h"
#include "VctFont.h"

namespace cttest {

// Values read from a TrueType file's tables by Python's standard library:
// "unitsPerEm", "ascender", "descender", "lineGap", "xHeight", "capHeight"
// (hhea and OS/2, descender negative as stored), and "advance:<c>" for
// each character of `characters` (hmtx through the Unicode cmap).
std::map<std::string, double> fontTables(const std::string& file, const std::u16string& characters);

// The text with one font (and, when given, ligatures) over all of it.
vct::AttributedStringRef text(const std::u16string& units, const vct::FontRef& font);

vct::FontRef regular(double size);

} // namespace cttest
