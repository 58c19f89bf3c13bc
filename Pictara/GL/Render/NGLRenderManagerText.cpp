// The render manager's text metrics and scaled fonts.
#include <cmath>

#include "NDebug.h"
#include "NGLRenderManager.h"

// Runs body on the caller's bitmap, or on a shared one created at first use. Only the shared path
// takes m_mutex; with a caller's bitmap, just that bitmap is locked.
template <class Measure> auto NGLRenderManager::measure(NBitmap* bitmap, const char* failure, Measure body)
{
    if (bitmap) {
        MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(bitmap);
        NAssert(drawing != nullptr, "%s", failure);
        bitmap->lock();
        auto result = body(drawing);
        bitmap->unlock();
        return result;
    }
    // The shared measuring bitmap: one measurement at a time.
    NMutexLocker lock(m_mutex);
    if (!m_measuringBitmap) {
        m_measuringBitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, m_context.get());
        if (m_measuringBitmap)
            m_measuringBitmap->setSize(NIntSize{1, 1});
    }
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(m_measuringBitmap.get());
    NAssert(drawing != nullptr, "%s", failure);
    m_measuringBitmap->lock();
    // The result is stored before the unlock, so body works on a locked bitmap throughout.
    auto result = body(drawing);
    m_measuringBitmap->unlock();
    return result;
}

NSize NGLRenderManager::sizeOfString(NString* string, NFont* font, NBitmap* bitmap)
{
    // The limit of a million each way stands for no limit, so both size methods share one path.
    return sizeOfStringConstrainedToSize(string, font, _NLineBreakMode(0), NSize{1000000, 1000000}, bitmap);
}

NSize NGLRenderManager::sizeOfStringConstrainedToSize(NString* string, NFont* font, _NLineBreakMode mode, NSize size,
                                                      NBitmap* bitmap)
{
    return measure(bitmap, "Pictara: failed to calculate size of string", [&](MBitmapDrawing* drawing) {
        return drawing->sizeOfStringConstrainedToSize(string, font, mode, size);
    });
}

NRect NGLRenderManager::boundsOfString(NString* string, NFont* font, NBitmap* bitmap)
{
    return measure(bitmap, "Pictara: failed to calculate bounds of string",
                   [&](MBitmapDrawing* drawing) { return drawing->boundsOfString(string, font); });
}

void NGLRenderManager::glyphWidthsForString(NString* string, NFont* font, NTArray<double>& widths, NBitmap* bitmap)
{
    measure(bitmap, "Pictara: failed to calculate widths of glyphes", [&](MBitmapDrawing* drawing) {
        drawing->glyphWidthsForString(string, font, widths);
        // measure() keeps body's result in a variable, which cannot be void, so a dummy is
        // returned. The widths travel through the reference.
        return 0;
    });
}

NSmartPtr<NFont> NGLRenderManager::scaledFontForFont(NFont* font, float a, float b) const
{
    if (!font)
        return nullptr;
    if (a * b == 1.0f)
        return font;
    // A 12 point font with factors 2 and 1.5 becomes 36 points. Factors that cancel out exactly,
    // such as 2 and 0.5, give back the same font object above.
    return NFont::fontWithFont(font, font->size() * a * b);
}

bool NGLRenderManager::isScaledFontForFont(NFont* scaled, NFont* font, float a, float b) const
{
    // Two null fonts match each other; a null never matches a font.
    if (!scaled || !font)
        return !scaled && !font;
    NSmartPtr<NString> scaledName = scaled->name();
    NSmartPtr<NString> name = font->name();
    bool sameName = scaledName == name || (scaledName && name && scaledName->isEqual(name));
    // The size may differ by less than 0.1: for 12 points scaled by 1.5, a size of 18.05 matches
    // and 18.2 does not.
    return sameName && scaled->style() == font->style() && std::fabs(scaled->size() - font->size() * a * b) < 0.1f;
}
