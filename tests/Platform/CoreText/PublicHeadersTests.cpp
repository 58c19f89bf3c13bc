// Every public header of the text layer, which callers may include: none
// of them may bring in (or need) the libraries underneath.
#include <gtest/gtest.h>

#include "VctAttributedString.h"
#include "VctFont.h"
#include "VctFrame.h"
#include "VctFramesetter.h"
#include "VctLine.h"

#ifdef __PANGO_H__
#error "a public header of the text layer includes Pango"
#endif
#ifdef CAIRO_H
#error "a public header of the text layer includes Cairo"
#endif
#ifdef _FONTCONFIG_H_
#error "a public header of the text layer includes fontconfig"
#endif
#ifdef FT2BUILD_H_
#error "a public header of the text layer includes FreeType"
#endif
#ifdef HB_H
#error "a public header of the text layer includes HarfBuzz"
#endif

TEST(PublicHeaders, TextLayerHeadersStandAlone)
{
    // Lines and frames are made and used through the public interface
    // alone.
    vct::AttributedStringRef text = vct::AttributedString::create(u"public", 6);
    EXPECT_GT(vct::Line::create(*text)->glyphCount(), 0u);
}
