// Every public header of the drawing layer, which callers may include:
// none of them may bring in Cairo.
#include <gtest/gtest.h>

#include "VcgColor.h"
#include "VcgContext.h"
#include "VcgGeometry.h"
#include "VcgGradient.h"
#include "VcgPath.h"

#ifdef CAIRO_H
#error "a public header of the drawing layer includes Cairo"
#endif

TEST(PublicHeaders, DrawingLayerHeadersStandAlone)
{
    vcg::ContextRef context =
        vcg::Context::createBitmap(nullptr, 4, 4, 8, 0, vcg::ColorSpace::createDeviceRGB(),
                                   vcg::BitmapAlphaPremultipliedFirst | vcg::BitmapByteOrder32Little);
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->canPaint());
}
