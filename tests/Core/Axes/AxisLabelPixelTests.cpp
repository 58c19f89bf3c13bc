// Axis label bitmaps drawn with the real text layer (Pango on the pinned
// DejaVu Sans), read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NGLContext.h"
#include "NGLRenderManager.h"
#include "PinnedFonts.h"
#include "TestSupport.h"

namespace axislabelpixeltests {

// The alpha of a BGRA pixel.
uint8_t alphaAt(NBitmap* bitmap, int64_t x, int64_t y)
{
    const uint8_t* row = static_cast<const uint8_t*>(bitmap->row(y));
    // A BGRA pixel takes four bytes with alpha last, hence x * 4 + 3. The test calls this only
    // between lock() and unlock().
    return row[x * 4 + 3];
}

} // namespace axislabelpixeltests

TEST(AxisLabelPixels, LabelBitmapsHoldTheMeasuredTextInWholeContentScalePixels)
{
    NGLContextParams params;
    // The recording back end is enough here, since the pixels checked come from the label's own
    // bitmap and not from a rendered frame.
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    // The scale is set, the queue drained and the transaction committed before a label exists,
    // because the sizes expected below are multiples of 2.
    manager->setContentScale(2);
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
    {
        NSmartPtr<GrafonValueAxisLabelDisplayer> labels =
            manager->createDefaultGLObject<GrafonValueAxisLabelDisplayer>();
        labels->m_font = NFont::systemFontOfSize(25);
        labels->m_textColor = NColor::blackColor();
        // The same mode is passed to the measuring call below, so that measured and drawn text are
        // laid out alike.
        labels->m_lineBreakMode = NLineBreakModeClip;

        for (const char* text : {"Ag 42", "1,234.50", "x"}) {
            SCOPED_TRACE(text);
            // The box is far larger than these short texts need, so the result is their natural
            // size.
            NSize measured = manager->sizeOfStringConstrainedToSize(testsupport::str(text), labels->m_font,
                                                                    NLineBreakModeClip, NSize{19998, 19998});
            // Rounds to the nearest whole number, then up to a multiple of the content scale: 22.5
            // gives 23, then 24; 18.75 gives 19, then 20.
            auto whole = [](double v) { return int64_t(std::ceil(std::round(v) / 2) * 2); };
            NIntSize pixels{0, 0};
            NSmartPtr<NBitmap> bitmap = labels->labelBitmap(testsupport::str(text), pixels);
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(bitmap->format(), NBitmapFormatBGRA32);
            EXPECT_EQ(pixels.width, whole(measured.width));
            EXPECT_EQ(pixels.height, whole(measured.height));
            EXPECT_EQ(bitmap->size().width, pixels.width);
            EXPECT_EQ(bitmap->size().height, pixels.height);
            EXPECT_EQ(pixels.width % 2, 0);
            EXPECT_EQ(pixels.height % 2, 0);

            // Ink inside, nothing on the top and bottom rows (the line's
            // leading) or in the spare column that rounding added.
            bitmap->lock();
            // Any alpha above zero counts, faint edge pixels included. Without this count a blank
            // bitmap would pass the empty-border checks below.
            int64_t inked = 0;
            for (int64_t y = 0; y < pixels.height; ++y)
                for (int64_t x = 0; x < pixels.width; ++x)
                    inked += axislabelpixeltests::alphaAt(bitmap, x, y) > 0 ? 1 : 0;
            EXPECT_GT(inked, 0);
            for (int64_t x = 0; x < pixels.width; ++x) {
                EXPECT_EQ(axislabelpixeltests::alphaAt(bitmap, x, 0), 0) << "top, column " << x;
                EXPECT_EQ(axislabelpixeltests::alphaAt(bitmap, x, pixels.height - 1), 0) << "bottom, column " << x;
            }
            for (int64_t y = 0; y < pixels.height; ++y)
                EXPECT_EQ(axislabelpixeltests::alphaAt(bitmap, pixels.width - 1, y), 0) << "right, row " << y;
            bitmap->unlock();
        }
    }
    // The inner block has ended, so the test's reference to the displayer is dropped before the
    // manager is cleaned up.
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}
