/*
 * Draws one string over an optional background and measures it, with its state split between two
 * sides. Public setters post boxed values to the render manager under a property key;
 * setValueForProp unboxes such a value and hands it to the matching Nonatomic setter, which stores
 * it and requests a redraw. Public getters read through the render manager as well, so they need
 * one to be set. The scaled font is derived state, recomputed when the font, a scale or the render
 * manager changes, and both drawing and measuring depend on it.
 */
#include "NGLTextLabel.h"

#include <algorithm>
#include <cmath>

#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NModuleLog.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLTextLabel);

namespace {

// Stands for "no text rectangle": drawRectNonatomic then wraps the text into the whole label, and
// a missing rectangle value reads as this one.
const NRect kZeroRect{{0, 0}, {0, 0}};

bool isZeroRect(const NRect& rect) { return NRectEqualsNRect(rect, kZeroRect); }

} // namespace

// The scaled font stays null here because deriving it takes a render manager. Until one is set,
// the label draws its background without text and sizeOfTextNonatomic gives (0, 0).
NGLTextLabel::NGLTextLabel() : m_font(NFont::systemFontOfSize(16)), m_textColor(NColor::colorWithRGBA(0, 0, 0, 255)) {}

// ------------------------------------------------------------- properties

bool NGLTextLabel::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLTextLabelTextPropKey:
        setTextNonatomic(NQueryClass<NString>(value));
        return true;
    case NGLTextLabelFontPropKey:
        setFontNonatomic(NQueryClass<NFont>(value));
        return true;
    case NGLTextLabelTextColorPropKey:
        setTextColorNonatomic(NQueryClass<NColor>(value));
        return true;
    // The three plain values share one unboxing step. Without a number, alignment and line-break
    // mode take the enum value 0, which is not necessarily the member's initial value, and
    // antialiasing turns off.
    case NGLTextLabelAlignmentPropKey:
    case NGLTextLabelLineBreakModePropKey:
    case NGLTextLabelTextAntialiasingPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        int32_t plain = number ? number->intValue() : 0;
        if (key == NGLTextLabelAlignmentPropKey)
            setAlignmentNonatomic(_NTextAlignment(plain));
        else if (key == NGLTextLabelLineBreakModePropKey)
            setLineBreakModeNonatomic(_NLineBreakMode(plain));
        else
            setTextAntialiasingNonatomic(number && number->boolValue());
        return true;
    }
    case NGLTextLabelBackgroundBitmapPropKey:
        setBackgroundBitmapNonatomic(NQueryClass<NBitmap>(value));
        return true;
    case NGLTextLabelBackgroundColorPropKey:
        setBackgroundColorNonatomic(NQueryClass<NColor>(value));
        return true;
    case NGLTextLabelTextRectPropKey: {
        NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
        setTextRectNonatomic(rect ? rect->value() : kZeroRect);
        return true;
    }
    // The scaled font key has no case above, since that font is derived and not assignable; it
    // ends up here with the keys of the base class.
    default:
        return NGLLayer::setValueForProp(value, key);
    }
}

// Plain members are boxed in the same classes that the any-thread getters ask for through
// atomic<T>, so the class returned for a key has to stay in step with its getter and with
// setValueForProp.
NSmartPtr<NObject> NGLTextLabel::getValueForProp(int key) const
{
    switch (key) {
    case NGLTextLabelTextPropKey:
        return m_text;
    case NGLTextLabelFontPropKey:
        return m_font;
    case NGLTextLabelScaledFontPropKey:
        return m_scaledFont;
    case NGLTextLabelTextColorPropKey:
        return m_textColor;
    case NGLTextLabelAlignmentPropKey:
        return NNumber::numberWithInt(m_alignment);
    case NGLTextLabelLineBreakModePropKey:
        return NNumber::numberWithInt(m_lineBreakMode);
    case NGLTextLabelBackgroundBitmapPropKey:
        return m_backgroundBitmap;
    case NGLTextLabelBackgroundColorPropKey:
        return m_backgroundColor;
    case NGLTextLabelTextRectPropKey:
        return NGLRectValue::rectValue(m_textRect);
    case NGLTextLabelTextAntialiasingPropKey:
        return NNumber::numberWithBool(m_textAntialiasing);
    default:
        return NGLSprite::getValueForProp(key);
    }
}

// ------------------------------------------------------------ render side

void NGLTextLabel::setRenderManager(NGLRenderManager* renderManager)
{
    // The base call comes first because deriveScaledFont reads m_renderManager. Passing null
    // clears the scaled font as well.
    NGLLayer::setRenderManager(renderManager);
    deriveScaledFont();
}

void NGLTextLabel::deriveScaledFont()
{
    // Without a render manager the result is null, so a non-null m_scaledFont implies that a
    // manager was there to make it. The Nonatomic measuring methods rely on that.
    m_scaledFont = m_renderManager ? m_renderManager->scaledFontForFont(m_font, m_contentScale, m_fontScale) : nullptr;
}

void NGLTextLabel::setContentScaleNonatomic(float scale)
{
    // The base stores the new scale before the font is derived from it; in the reverse order the
    // font would lag one change behind.
    NGLLayer::setContentScaleNonatomic(scale);
    deriveScaledFont();
}

void NGLTextLabel::setFontScaleNonatomic(float scale)
{
    NGLLayer::setFontScaleNonatomic(scale);
    deriveScaledFont();
}

void NGLTextLabel::setTextNonatomic(NString* text)
{
    // Equal content in a different string object counts as unchanged, which saves a redraw when
    // callers set the same text again. The first test also covers null replacing null.
    if (text == m_text.get() || (text && m_text && text->isEqual(m_text)))
        return;
    m_text = text;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setFontNonatomic(NFont* font)
{
    // Fonts are compared by identity, so an equal font in another object is stored, scaled and
    // drawn again.
    if (font == m_font.get())
        return;
    m_font = font;
    // Has to follow the assignment, and must not be dropped: drawing and measuring use
    // m_scaledFont, not m_font.
    deriveScaledFont();
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setTextColorNonatomic(NColor* color)
{
    if (color == m_textColor.get())
        return;
    m_textColor = color;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setAlignmentNonatomic(_NTextAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setLineBreakModeNonatomic(_NLineBreakMode mode)
{
    if (mode == m_lineBreakMode)
        return;
    m_lineBreakMode = mode;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setBackgroundBitmapNonatomic(NBitmap* bitmap)
{
    if (bitmap == m_backgroundBitmap.get())
        return;
    m_backgroundBitmap = bitmap;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setBackgroundColorNonatomic(NColor* color)
{
    if (color == m_backgroundColor.get())
        return;
    m_backgroundColor = color;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setTextRectNonatomic(const NRect& rect)
{
    if (NRectEqualsNRect(rect, m_textRect))
        return;
    m_textRect = rect;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::setTextAntialiasingNonatomic(bool antialiasing)
{
    if (antialiasing == m_textAntialiasing)
        return;
    m_textAntialiasing = antialiasing;
    setNeedsDisplayNonatomic(true);
}

void NGLTextLabel::drawRectNonatomic(const NRect&, NBitmapCanvas* canvas)
{
    NRect frame = frameNonatomic();
    double scale = m_contentScale;
    // The canvas works in pixels while frame and text rectangle are in points. At content scale 2,
    // a 100 x 40 label without a text rectangle wraps its text into (0, 0, 200, 80), and a
    // rectangle at (5, 5) starts at pixel (10, 10).
    NRect textRect = isZeroRect(m_textRect) ? NRect{{0, 0}, {frame.size.width * scale, frame.size.height * scale}}
                                            : NRect{{m_textRect.origin.x * scale, m_textRect.origin.y * scale},
                                                    {m_textRect.size.width * scale, m_textRect.size.height * scale}};
    NBitmap* target = canvas->bitmap();
    if (NBitmap* background = m_backgroundBitmap) {
        NIntSize own = target->size();
        NIntSize size = background->size();
        // The lock spans the copy below, and both branches lead to the one unlock; an early return
        // in between would leave the bitmap locked.
        background->lock();
        // One larger dimension is enough to take the clipping path. For a 300 x 50 bitmap on a 200
        // x 80 target, the visible part is 200 x 50.
        if (size.width > own.width || size.height > own.height) {
            NModuleLog("GLTextLabel", this, NLogLevelWarning, "NGLTextLabel: background bigger than label");
            // Only the part over the label is drawn.
            NIntRect visible{{0, 0}, {std::min(size.width, own.width), std::min(size.height, own.height)}};
            // A label without pixels in one direction has nothing to copy.
            if (visible.size.width > 0 && visible.size.height > 0)
                canvas->drawBitmap(background, visible, visible);
        } else {
            canvas->drawBitmap(background, NIntPoint{0, 0});
        }
        background->unlock();
    } else if (m_backgroundColor) {
        canvas->clearWithColor(m_backgroundColor);
    } else {
        canvas->clearWithColor(NColor::clearColor());
    }
    // The scaled font can be null even when m_font is set, namely while there is no render
    // manager, so it is the one to test.
    if (m_text && m_scaledFont) {
        canvas->setTextColor(m_textColor);
        canvas->setTextAntialiasing(m_textAntialiasing);
        canvas->drawStringInRect(m_text, m_scaledFont, m_alignment, m_lineBreakMode, textRect);
    }
}

// -------------------------------------------------------------- measuring

NSize NGLTextLabel::toPoints(NSize pixels, float contentScale)
{
    // A scale of zero or less is treated as 1, which avoids dividing by zero.
    double scale = contentScale > 0 ? double(contentScale) : 1.0;
    // Rounding up keeps the text from being cut by a frame of this size: 101 pixels at scale 2 are
    // 50.5 points and give 51.
    return NSize{std::ceil(pixels.width / scale), std::ceil(pixels.height / scale)};
}

NSize NGLTextLabel::sizeOfText() const
{
    // Text and font are held by smart pointers for the whole measurement, because the fields may
    // be replaced on the render side meanwhile.
    NSmartPtr<NString> string = text();
    NSmartPtr<NFont> font = scaledFont();
    if (!string || !font)
        return NSize{0, 0};
    return toPoints(m_renderManager->sizeOfString(string, font), contentScale());
}

NSize NGLTextLabel::sizeOfTextNonatomic() const
{
    // Testing the scaled font also covers a missing render manager, since deriveScaledFont leaves
    // null in that case.
    if (!m_text || !m_scaledFont)
        return NSize{0, 0};
    return toPoints(m_renderManager->sizeOfString(m_text, m_scaledFont), m_contentScale);
}

NSize NGLTextLabel::sizeOfTextConstrainedToSize(const NSize& size) const
{
    NSmartPtr<NString> string = text();
    NSmartPtr<NFont> font = scaledFont();
    if (!string || !font)
        return NSize{0, 0};
    // Read once, so that the limit going in and the size coming out are converted with the same
    // scale even if it changes meanwhile.
    float scale = contentScale();
    // The limit is given in points but the metrics work in pixels: 50 points at scale 2 allow 100
    // pixels.
    NSize limit{size.width * scale, size.height * scale};
    return toPoints(m_renderManager->sizeOfStringConstrainedToSize(string, font, lineBreakMode(), limit), scale);
}

NSize NGLTextLabel::sizeOfTextConstrainedToSizeNonatomic(const NSize& size) const
{
    if (!m_text || !m_scaledFont)
        return NSize{0, 0};
    NSize limit{size.width * m_contentScale, size.height * m_contentScale};
    return toPoints(m_renderManager->sizeOfStringConstrainedToSize(m_text, m_scaledFont, m_lineBreakMode, limit),
                    m_contentScale);
}

void NGLTextLabel::setSizeToFit()
{
    NRect rect = frame();
    // With no text or font this makes the frame 0 x 0. Later text changes do not resize the frame;
    // the caller has to call again.
    rect.size = sizeOfText();
    setFrame(rect);
}

// ------------------------------------------------------------- any thread

template <class T> NSmartPtr<T> NGLTextLabel::atomic(int key) const
{
    return m_renderManager->getAtomicValueFromObject<T>(this, key);
}

int32_t NGLTextLabel::intValue(int key) const
{
    // A missing number reads as 0, the same fallback that setValueForProp uses.
    NSmartPtr<NNumber> number = atomic<NNumber>(key);
    return number ? number->intValue() : 0;
}

NSmartPtr<NFont> NGLTextLabel::scaledFont() const
{
    NSmartPtr<NFont> font = atomic<NFont>(NGLTextLabelFontPropKey);
    if (!font)
        return nullptr;
    // This font may belong to the previous font or scales, because it is derived when a change is
    // applied and not when it is posted. It is therefore checked against the current values before
    // use.
    NSmartPtr<NFont> scaled = atomic<NFont>(NGLTextLabelScaledFontPropKey);
    float content = contentScale();
    float fontScale = this->fontScale();
    if (m_renderManager->isScaledFontForFont(scaled, font, content, fontScale))
        return scaled;
    // The fresh font is returned without being stored; m_scaledFont is written on the render side
    // alone.
    return m_renderManager->scaledFontForFont(font, content, fontScale);
}

NSmartPtr<NString> NGLTextLabel::text() const { return atomic<NString>(NGLTextLabelTextPropKey); }
// Posting leaves m_text untouched. The comparison with the old text and the redraw request happen
// later, in setTextNonatomic; the other public setters follow the same pattern.
void NGLTextLabel::setText(NString* text) { m_renderManager->addToTransaction(this, text, NGLTextLabelTextPropKey); }
NSmartPtr<NFont> NGLTextLabel::font() const { return atomic<NFont>(NGLTextLabelFontPropKey); }
void NGLTextLabel::setFont(NFont* font) { m_renderManager->addToTransaction(this, font, NGLTextLabelFontPropKey); }
NSmartPtr<NColor> NGLTextLabel::textColor() const { return atomic<NColor>(NGLTextLabelTextColorPropKey); }
void NGLTextLabel::setTextColor(NColor* color)
{
    m_renderManager->addToTransaction(this, color, NGLTextLabelTextColorPropKey);
}
_NTextAlignment NGLTextLabel::alignment() const { return _NTextAlignment(intValue(NGLTextLabelAlignmentPropKey)); }
void NGLTextLabel::setAlignment(_NTextAlignment alignment)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(alignment), NGLTextLabelAlignmentPropKey);
}
_NLineBreakMode NGLTextLabel::lineBreakMode() const
{
    return _NLineBreakMode(intValue(NGLTextLabelLineBreakModePropKey));
}
void NGLTextLabel::setLineBreakMode(_NLineBreakMode mode)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(mode), NGLTextLabelLineBreakModePropKey);
}
NSmartPtr<NBitmap> NGLTextLabel::backgroundBitmap() const
{
    return atomic<NBitmap>(NGLTextLabelBackgroundBitmapPropKey);
}
void NGLTextLabel::setBackgroundBitmap(NBitmap* bitmap)
{
    m_renderManager->addToTransaction(this, bitmap, NGLTextLabelBackgroundBitmapPropKey);
}
NSmartPtr<NColor> NGLTextLabel::backgroundColor() const { return atomic<NColor>(NGLTextLabelBackgroundColorPropKey); }
void NGLTextLabel::setBackgroundColor(NColor* color)
{
    m_renderManager->addToTransaction(this, color, NGLTextLabelBackgroundColorPropKey);
}
NRect NGLTextLabel::textRect() const
{
    NSmartPtr<NGLRectValue> rect = atomic<NGLRectValue>(NGLTextLabelTextRectPropKey);
    return rect ? rect->value() : kZeroRect;
}
void NGLTextLabel::setTextRect(const NRect& rect)
{
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), NGLTextLabelTextRectPropKey);
}
// The flag is boxed as a bool but read through the shared integer path, so a missing value means
// off.
bool NGLTextLabel::textAntialiasing() const { return intValue(NGLTextLabelTextAntialiasingPropKey) != 0; }
void NGLTextLabel::setTextAntialiasing(bool antialiasing)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(antialiasing), NGLTextLabelTextAntialiasingPropKey);
}
