// A layer that shows one string. It keeps the text, the font and the font
// really drawn (the font scaled by content scale x font scale, the same
// object when the product is 1), the text colour, alignment and
// line-break mode, an optional background bitmap or colour, an optional
// text rectangle and the text antialiasing flag, and redraws whenever one
// of them changes. It measures its text through the render manager's text
// metrics so that callers can size it to fit.
//
// Drawing, into the layer's bitmap:
// - background: the background bitmap copied at the top-left pixel (the
//   pixels outside it keep what was drawn before), else the background
//   colour over the whole bitmap, else transparent black. A background
//   bitmap wider or taller than the label is logged ("NGLTextLabel:
//   background bigger than label") and clipped to the label;
// - the text, wrapped into the text rectangle (in points, times the
//   content scale; the zero rectangle stands for the whole label) in the
//   scaled font; without text or font only the background is drawn.
//
// Measuring (points): the text's pixel size in the scaled font divided by
// the content scale, each dimension raised to the next whole number.
// Missing text or font measures (0, 0). The thread-safe forms read the
// text and font through the pending transactions, so a font posted but
// not yet applied is measured already; the Nonatomic forms read the
// render-side fields. Nothing is cached: a new text or font is measured
// anew.
//
// Properties (keys 22 to 31; others go to NGLLayer). A render-side setter
// that finds the value unchanged does nothing, else it stores it and marks
// the label; a null value removes the object or resets the plain value
// (and marks only when there was something to remove):
//   22 text (NString; unchanged when isEqual)   23 font (NFont; the same object)
//   24 scaled font (read only)                  25 text colour (NColor; the same object)
//   26 alignment (NNumber int)                  27 line-break mode (NNumber int)
//   28 background bitmap (NBitmap; the same object)
//   29 background colour (NColor; the same object)
//   30 text rect (NGLRectValue)                 31 text antialiasing (NNumber bool)
#pragma once

#include <cstdint>

#include "MBitmapDrawing.h"
#include "NColor.h"
#include "NFont.h"
#include "NGLLayer.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NGLTextLabel);

enum : int32_t {
    NGLTextLabelTextPropKey = 22,
    NGLTextLabelFontPropKey = 23,
    NGLTextLabelScaledFontPropKey = 24,
    NGLTextLabelTextColorPropKey = 25,
    NGLTextLabelAlignmentPropKey = 26,
    NGLTextLabelLineBreakModePropKey = 27,
    NGLTextLabelBackgroundBitmapPropKey = 28,
    NGLTextLabelBackgroundColorPropKey = 29,
    NGLTextLabelTextRectPropKey = 30,
    NGLTextLabelTextAntialiasingPropKey = 31,
    NGLTextLabelLastPropKey = 31,
};

class NGLTextLabel : public NInherits<NGLTextLabel, NGLLayer, NGLTextLabel_className> {
public:
    // The system font of size 16, opaque black text, centred, clipped.
    NGLTextLabel();

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The scene object's, then the scaled font is derived.
    void setRenderManager(NGLRenderManager* renderManager) override;
    void setContentScaleNonatomic(float scale) override;
    void setFontScaleNonatomic(float scale) override;
    void drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas) override;

    // ------------------------------------------------------- any thread
    NSmartPtr<NString> text() const;
    void setText(NString* text);
    NSmartPtr<NFont> font() const;
    void setFont(NFont* font);
    NSmartPtr<NColor> textColor() const;
    void setTextColor(NColor* color);
    _NTextAlignment alignment() const;
    void setAlignment(_NTextAlignment alignment);
    _NLineBreakMode lineBreakMode() const;
    void setLineBreakMode(_NLineBreakMode mode);
    NSmartPtr<NBitmap> backgroundBitmap() const;
    void setBackgroundBitmap(NBitmap* bitmap);
    NSmartPtr<NColor> backgroundColor() const;
    void setBackgroundColor(NColor* color);
    NRect textRect() const;
    void setTextRect(const NRect& rect);
    bool textAntialiasing() const;
    void setTextAntialiasing(bool antialiasing);
    // The font the label draws with once the pending changes apply; the
    // stored one when it still matches the font and the scales.
    NSmartPtr<NFont> scaledFont() const;
    NSize sizeOfText() const;
    NSize sizeOfTextConstrainedToSize(const NSize& size) const;
    // The frame keeps its origin and takes sizeOfText() as its size.
    void setSizeToFit();

    // ------------------------------------------------------ render side
    void setTextNonatomic(NString* text);
    void setFontNonatomic(NFont* font);
    void setTextColorNonatomic(NColor* color);
    void setAlignmentNonatomic(_NTextAlignment alignment);
    void setLineBreakModeNonatomic(_NLineBreakMode mode);
    void setBackgroundBitmapNonatomic(NBitmap* bitmap);
    void setBackgroundColorNonatomic(NColor* color);
    void setTextRectNonatomic(const NRect& rect);
    void setTextAntialiasingNonatomic(bool antialiasing);
    NString* textNonatomic() const { return m_text; }
    NFont* fontNonatomic() const { return m_font; }
    NFont* scaledFontNonatomic() const { return m_scaledFont; }
    const NRect& textRectNonatomic() const { return m_textRect; }
    NSize sizeOfTextNonatomic() const;
    NSize sizeOfTextConstrainedToSizeNonatomic(const NSize& size) const;

private:
    void deriveScaledFont();
    // The pixel size in points, raised to whole points.
    static NSize toPoints(NSize pixels, float contentScale);
    template <class T> NSmartPtr<T> atomic(int key) const;
    int32_t intValue(int key) const;

    NSmartPtr<NString> m_text;
    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_textColor;
    _NTextAlignment m_alignment = NTextAlignmentCenter;
    _NLineBreakMode m_lineBreakMode = NLineBreakModeClip;
    NSmartPtr<NBitmap> m_backgroundBitmap;
    NSmartPtr<NColor> m_backgroundColor;
    NRect m_textRect{{0, 0}, {0, 0}};
    bool m_textAntialiasing = false;
};
