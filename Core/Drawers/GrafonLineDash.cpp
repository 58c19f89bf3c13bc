/*
 * Stores a checked list of dash and gap lengths and paints it into a one-row bitmap that becomes a
 * texture. setPattern fills the pattern, generateDash walks it pixel by pixel, and lineDashTex
 * bundles the painted row with the numbers a shader needs to place it. The texture itself is made
 * later by link, which needs the state manager.
 */
#include "GrafonLineDash.h"

#include <cmath>

#include "NArray.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NColorTypes.h"
#include "NDebug.h"
#include "NGLTexture.h"
#include "NNull.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonLineDash);
N_DEFINE_CLASSNAME(GrafonLineDashTex);

NSmartPtr<GrafonLineDash> GrafonLineDash::lineDash() { return NNew<GrafonLineDash>(); }

GrafonLineDash::GrafonLineDash() : m_pattern(NTRawArray<float>::kGrowPowerOfTwo) {}

NResult GrafonLineDash::setPattern(NArray* pattern)
{
    const uint64_t count = pattern ? pattern->count() : 0;
    // The whole list is checked before m_pattern is touched, so a bad last element cannot leave
    // half a pattern behind. An element that is no NNumber becomes NAN and is refused by the same
    // test.
    for (uint64_t i = 0; i < count; ++i) {
        NNumber* number = NQueryClass<NNumber>(pattern->objectAtIndexNR(i));
        const float length = number ? number->floatValue() : NAN;
        if (!std::isfinite(length) || !(length > 0)) {
            NLogImpl("GrafonLineDash: dash pattern refused: length %llu is %f, not a finite length above 0",
                     (unsigned long long)i, double(length));
            return NResultInvalidArguments;
        }
    }
    m_pattern.resize(count);
    // The cast is used unchecked because the first loop has already returned for any element that
    // is not a number.
    for (uint64_t i = 0; i < count; ++i)
        m_pattern[i] = NQueryClass<NNumber>(pattern->objectAtIndexNR(i))->floatValue();
    return NResultOK;
}

float GrafonLineDash::patternLength() const
{
    float length = 0;
    for (uint64_t i = 0; i < m_pattern.count(); ++i)
        length += m_pattern[i];
    return length;
}

NSmartPtr<NBitmap> GrafonLineDash::generateDash(void* drawingContext) const
{
    const uint64_t segments = m_pattern.count();
    if (segments == 0)
        return nullptr;
    // Lengths 2.5 and 1.5 give width 4 and segment ends 2 and 3: pixels 0 and 1 are dash, 2 and 3
    // gap.
    const int64_t width = std::max<int64_t>(1, int64_t(patternLength()));

    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, drawingContext);
    bitmap->setSize(NIntSize{width, 1});
    bitmap->lock();
    {
        // The inner scope ends the canvas before the bitmap is unlocked.
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        const NColorRGBA32 dash{255, 255, 255, 255};
        const NColorRGBA32 gap{0, 0, 0, 0};
        uint64_t segment = 0;
        int64_t end = int64_t(m_pattern[0]);
        for (int64_t x = 0; x < width; ++x) {
            // One step per pixel at most; past the last end the last
            // segment goes on.
            if (x >= end && segment + 1 < segments) {
                // A length below 1 adds 0 to the end but still gets a pixel: 3, 0.5, 3 has ends 3,
                // 3, 6, so pixel 3 is gap and pixel 4 dash again.
                ++segment;
                end += int64_t(m_pattern[segment]);
            }
            canvas->putPixelsRGBA32(segment % 2 == 0 ? &dash : &gap, NIntSize{1, 1}, 4, NIntPoint{x, 0});
        }
    }
    bitmap->unlock();
    return bitmap;
}

NSmartPtr<NObject> GrafonLineDashTex::lineDashTex(GrafonLineDash* dash, void* drawingContext)
{
    if (!dash || dash->pattern().count() == 0)
        return NNull::null();
    NSmartPtr<GrafonLineDashTex> tex = NNew<GrafonLineDashTex>();
    tex->m_bitmap = dash->generateDash(drawingContext);
    tex->m_phase = dash->phase;
    tex->m_patternLength = dash->patternLength();
    return tex;
}

GrafonLineDashTex::~GrafonLineDashTex() = default;

void GrafonLineDashTex::link(NGLStateManager* stateManager)
{
    m_texture = NGLTexture::textureWithBitmapAndFilteringMode(stateManager, m_bitmap, NGLTextureFilteringModeNearest);
}
