// The layout engine's name of a face (without a size) or of a font (at
// its size), behind the opaque handle that fonts and faces hold, for the
// layer's own files.
#pragma once

#include <pango/pango.h>

namespace vct::layout {

struct FontDescription {
    // Takes over the description.
    explicit FontDescription(PangoFontDescription* description) : pango(description) {}
    ~FontDescription() { pango_font_description_free(pango); }
    FontDescription(const FontDescription&) = delete;
    FontDescription& operator=(const FontDescription&) = delete;

    PangoFontDescription* pango;
};

} // namespace vct::layout
