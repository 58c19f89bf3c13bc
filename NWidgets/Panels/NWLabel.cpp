/*
 * Measures and draws one text with the font scaled to pixels. Measuring and drawing both bring the
 * scaled font up to date before using it, so they agree on the glyph size. Sizes are worked out in
 * pixels and divided back to points at the end. The constrained measurement notices changed
 * settings by itself, because it keeps the inputs of its last result and compares them on the next
 * call.
 */
#include "NWLabel.h"

#include <algorithm>
#include <cmath>

#include "NBitmapCanvas.h"
#include "NDictionary.h"
#include "NGLRenderManager.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWHelper.h"

N_DEFINE_CLASSNAME(NWLabel);

namespace {

// Counts pixels, not points: at content scale 2 a label without a maximal width is measured within
// 512 points.
constexpr double kUnboundedPixels = 1024;

bool sameText(NString* a, NString* b) { return a == b || (a && b && a->isEqual(b)); }

bool sameMargin(const NGLMargin& a, const NGLMargin& b)
{
    return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
}

} // namespace

bool NWLabel::MeasureInputs::operator==(const MeasureInputs& other) const
{
    // The maximal width and the alignment do not take part because the constrained measurement
    // uses neither. The border thickness counts because autoPadding depends on it.
    return sameText(text.get(), other.text.get()) && font == other.font && wrapping == other.wrapping
        && sameMargin(padding, other.padding) && borderRadius == other.borderRadius
        && borderThickness == other.borderThickness && contentScale == other.contentScale
        && fontScale == other.fontScale;
}

NWLabel::NWLabel() : m_font(NFont::systemFontOfSize(16)), m_textColor(NColor::colorWithRGBA(0, 0, 0, 255)) {}

void NWLabel::setText(NString* text)
{
    if (text && m_text && text->isEqual(m_text.get()))
        return;
    m_text = text;
    setNeedsDisplayIfAttached();
}

void NWLabel::setFont(NFont* font)
{
    m_font = font;
    if (isAttached()) {
        m_scaledFont = renderManager()->scaledFontForFont(font, currentContentScale(), currentFontScale());
        setNeedsDisplay();
    }
}

void NWLabel::setTextColor(NColor* color)
{
    m_textColor = color;
    setNeedsDisplayIfAttached();
}

void NWLabel::setTextWrapping(_NLineBreakMode mode)
{
    m_textWrapping = mode;
    setNeedsDisplayIfAttached();
}

void NWLabel::setTextAlignment(_NTextAlignment alignment)
{
    m_textAlignment = alignment;
    setNeedsDisplayIfAttached();
}

void NWLabel::setMaxWidth(float width)
{
    m_maxWidth = width;
    setNeedsDisplayIfAttached();
}

void NWLabel::updateScaledFont(float contentScale, float fontScale)
{
    if (NGLRenderManager* manager = renderManager()) {
        if (!manager->isScaledFontForFont(m_scaledFont.get(), m_font.get(), contentScale, fontScale))
            m_scaledFont = manager->scaledFontForFont(m_font.get(), contentScale, fontScale);
        return;
    }
    // Detached: the same rule as the render manager's.
    float factor = contentScale * fontScale;
    // A factor of 1 uses the font itself. Otherwise a 16-point font at content scale 2 and font
    // scale 1.5 needs size 48, and a cached size of 47.95 is kept, being less than 0.1 away.
    if (!m_font)
        m_scaledFont = nullptr;
    else if (factor == 1.0f)
        m_scaledFont = m_font;
    else if (!m_scaledFont || std::fabs(m_scaledFont->size() - m_font->size() * factor) >= 0.1f)
        m_scaledFont = NFont::fontWithFont(m_font.get(), m_font->size() * factor);
}

NSize NWLabel::sizeOfText(NSize limit)
{
    return NWHelper::sizeOfText(renderManager(), m_measuringBitmap, m_text.get(), m_scaledFont.get(), m_textWrapping,
                                limit);
}

NSize NWLabel::measure(double width, double height)
{
    float s = currentContentScale();
    float f = currentFontScale();
    // Must come before sizeOfText, which measures with the cached scaled font and does not refresh
    // it.
    updateScaledFont(s, f);
    NSize text = sizeOfText(NSize{width, height});
    double a = autoPadding(s);
    double corners = 2.0 * m_borderRadius * s;
    double scaledSize = m_scaledFont ? m_scaledFont->size() : 0.0;
    // Padding is turned into pixels before the text width and half the scaled font size are added.
    // With scale 2, a scaled font of 32, text 100 wide, padding 4 on both sides and no border: (8
    // × 2 + 100 + 16) / 2 = 66 points.
    double w = std::max(corners, (2 * a + m_padding.left + m_padding.right) * s + text.width + scaledSize / 2) / s;
    // The height gets 5 extra points instead of half the font size: without padding or border,
    // text 40 high at scale 2 gives (40 + 10) / 2 = 25 points.
    double h = std::max(corners, (2 * a + m_padding.top + m_padding.bottom) * s + text.height + 5.0 * s) / s;
    return NSize{w, h};
}

NWLabel::MeasureInputs NWLabel::measureInputs() const
{
    return MeasureInputs{m_text,
                         m_font,
                         m_textWrapping,
                         m_padding,
                         m_borderRadius,
                         m_borderThickness,
                         currentContentScale(),
                         currentFontScale()};
}

NSize NWLabel::contentSize()
{
    // Checked before the custom size, so a hidden label takes no room even when a custom size is
    // set.
    if (!currentVisible())
        return NSize{0, 0};
    if (m_customContentSize.width != 0 && m_customContentSize.height != 0)
        return m_customContentSize;
    if (!m_text || !m_font)
        return NSize{0, 0};
    double width = m_maxWidth == 0 ? kUnboundedPixels : double(m_maxWidth) * currentContentScale();
    return measure(width, kUnboundedPixels);
}

NSize NWLabel::contentSizeConstraintToSize(const NSize& size)
{
    if (m_customContentSize.width != 0 && m_customContentSize.height != 0)
        return m_customContentSize;
    MeasureInputs inputs = measureInputs();
    // The size is compared in points; a change of content scale still misses the cache because the
    // scale is among the inputs.
    if (m_constrainedValid && size.width == m_constraintSize.width && size.height == m_constraintSize.height
        && inputs == m_constrainedInputs)
        return m_constrainedContentSize;
    // The result is zeroed here, so the flag must fall with it: otherwise a text set back to its
    // old value would match the old inputs and answer (0, 0).
    m_constrainedContentSize = NSize{0, 0};
    m_constrainedValid = false;
    if (!m_text || !m_font)
        return NSize{0, 0};
    float s = currentContentScale();
    m_constrainedContentSize = measure(size.width * s, size.height * s);
    m_constraintSize = size;
    m_constrainedInputs = measureInputs();
    m_constrainedValid = true;
    return m_constrainedContentSize;
}

NRect NWLabel::paddedRect(const NRect& rect, float scale)
{
    double half = autoPadding(scale) / 2;
    // Only the origin differs from the panel's version: with scale 1, no border, top 2 and bottom
    // 10, y moves by 2 and not by 10, while the height still shrinks by 12.
    double left = half + m_padding.left * scale;
    double top = half + m_padding.top * scale;
    double right = half + m_padding.right * scale;
    double bottom = half + m_padding.bottom * scale;
    return NRect{NPoint{std::round(rect.origin.x + left), std::round(rect.origin.y + top)},
                 NSize{std::round(rect.size.width - left - right), std::round(rect.size.height - top - bottom)}};
}

void NWLabel::drawRect(const NRect& rect, NBitmapCanvas* canvas)
{
    // The panel fills or clears the bitmap, so it has to run before the text.
    NWPlaced::drawRect(rect, canvas);
    drawTextInRect(rect, canvas);
}

void NWLabel::drawTextInRect(const NRect& rect, NBitmapCanvas* canvas)
{
    if (!m_text || !m_font)
        return;
    canvas->setTextColor(m_textColor.get());
    float s = currentContentScale();
    // Drawing may come without a measuring before it, or after a scale has changed, so the scaled
    // font is checked again here.
    updateScaledFont(s, currentFontScale());
    NRect padded = paddedRect(rect, s);
    NRect target{NPoint{std::trunc(padded.origin.x), std::trunc(padded.origin.y)},
                 NSize{std::trunc(padded.size.width), kUnboundedPixels}};
    canvas->drawStringInRect(m_text.get(), m_scaledFont.get(), m_textAlignment, m_textWrapping, target);
}

void NWLabel::serializeToDict(NMutableDictionary* dict)
{
    NWPlaced::serializeToDict(dict);
    dict->setObjectForKey(NNumber::numberWithDouble(m_customContentSize.width).get(), NSTR("customContentSize.width"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_customContentSize.height).get(),
                          NSTR("customContentSize.height"));
    if (m_font) {
        // A font without a name writes its size alone, and the reader then changes neither,
        // because it wants both keys.
        NSmartPtr<NString> name = m_font->name();
        if (name)
            dict->setObjectForKey(name.get(), NSTR("font.name"));
        dict->setObjectForKey(NNumber::numberWithFloat(m_font->size()).get(), NSTR("font.size"));
    }
    if (m_textColor)
        dict->setObjectForKey(NWBrush::numberWithColor(m_textColor.get()).get(), NSTR("textColor"));
    if (m_maskText)
        dict->setObjectForKey(m_maskText.get(), NSTR("maskText"));
    if (m_text)
        dict->setObjectForKey(m_text.get(), NSTR("text"));
    dict->setObjectForKey(NNumber::numberWithInt(m_textWrapping).get(), NSTR("textWrapping"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_maxWidth).get(), NSTR("maxWidth"));
}

void NWLabel::deserializeFromDict(NDictionary* dict)
{
    NWPlaced::deserializeFromDict(dict);
    // The fields are written directly and the scaled font is left alone; the next measuring or
    // drawing checks it. A missing key keeps the present value.
    NSmartPtr<NNumber> width = dict->objectForKey<NNumber>(NSTR("customContentSize.width"));
    NSmartPtr<NNumber> height = dict->objectForKey<NNumber>(NSTR("customContentSize.height"));
    if (width && height)
        m_customContentSize = NSize{width->floatValue(), height->floatValue()};
    NSmartPtr<NString> fontName = dict->objectForKey<NString>(NSTR("font.name"));
    NSmartPtr<NNumber> fontSize = dict->objectForKey<NNumber>(NSTR("font.size"));
    if (fontName && fontSize)
        m_font = NFont::fontWithName(fontName.get(), fontSize->floatValue());
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("textColor")))
        m_textColor = NWBrush::colorWithNumber(color.get());
    if (NSmartPtr<NString> maskText = dict->objectForKey<NString>(NSTR("maskText")))
        m_maskText = maskText;
    if (NSmartPtr<NString> text = dict->objectForKey<NString>(NSTR("text")))
        m_text = text;
    if (NSmartPtr<NNumber> wrapping = dict->objectForKey<NNumber>(NSTR("textWrapping")))
        m_textWrapping = _NLineBreakMode(wrapping->intValue());
    if (NSmartPtr<NNumber> maxWidth = dict->objectForKey<NNumber>(NSTR("maxWidth")))
        m_maxWidth = maxWidth->floatValue();
}
