// The label: a placed panel that shows one text in a font and colour,
// wrapped by a line-break mode, aligned, and bounded by an optional
// maximal width. It measures itself (contentSize) so that the chart's
// layout can give it a frame, and draws the text inside its padded
// rectangle on top of the panel's background and border.
//
// Measuring, for a width W and a height H in pixels, with s the content
// scale, f the font scale and a the auto padding at s: the text's size
// (w, h) in the scaled font (the font at size × s × f) within (W, H), then
//   width  = max(2 × radius × s, (2a + padding left + right) × s + w + scaled size / 2) / s
//   height = max(2 × radius × s, (2a + padding top + bottom) × s + h + 5s) / s
// in points: the corner radius sets a minimum of twice itself both ways.
// contentSize measures with W = maxWidth × s (1024 when maxWidth is 0) and
// H = 1024, and answers (0, 0) for a hidden label; contentSizeConstraintToSize
// measures with the given size × s, whatever the visibility, and keeps its
// last result for its last size while every input of the measurement
// (text, font, wrapping, padding, border, both scales) stays the same. A
// custom content size with both dimensions non-zero replaces both
// answers; a label without text or font measures (0, 0).
//
// The text is drawn from the top of the padded rectangle (the label's own
// paddedRect insets the top, not the bottom) and is not clipped by it;
// the panel's bitmap bounds it.
//
// Measuring goes through the render manager; a detached label measures
// with a drawing bitmap of its own.
//
// Settings dictionary, after the panel's keys: "customContentSize.width",
// "customContentSize.height" (doubles), "font.name" (string) and
// "font.size" (float) with a font, "textColor" (packed colour) with a
// colour, "maskText" and "text" when set, "textWrapping" (int), "maxWidth"
// (float). Pairs apply only when both keys are present. The alignment is
// not stored. Reading requests no redraw.
#pragma once

#include "MBitmapDrawing.h"
#include "NFont.h"
#include "NString.h"
#include "NWPlaced.h"

N_DECLARE_CLASSNAME(NWLabel);

class NWLabel : public NInherits<NWLabel, NWPlaced, NWLabel_className> {
public:
    NWLabel();

    // An equal text (both non-null) changes nothing; otherwise the text is
    // replaced (null allowed) and, attached, redrawn.
    void setText(NString* text);
    NString* text() const { return m_text.get(); }
    // Attached: the scaled font follows at once and the label redraws.
    void setFont(NFont* font);
    NFont* font() const { return m_font.get(); }
    NFont* scaledFont() const { return m_scaledFont.get(); }
    void setTextColor(NColor* color);
    NColor* textColor() const { return m_textColor.get(); }
    void setTextWrapping(_NLineBreakMode mode);
    _NLineBreakMode textWrapping() const { return m_textWrapping; }
    void setTextAlignment(_NTextAlignment alignment);
    _NTextAlignment textAlignment() const { return m_textAlignment; }
    // Points; 0 means no bound of the label's own.
    void setMaxWidth(float width);
    float maxWidth() const { return m_maxWidth; }
    // Kept with the settings only: neither drawn nor measured.
    void setMaskText(NString* text) { m_maskText = text; }
    NString* maskText() const { return m_maskText.get(); }
    NSize customContentSize() const { return m_customContentSize; }
    void setCustomContentSize(NSize size) { m_customContentSize = size; }

    NSize contentSize() override;
    NSize contentSizeConstraintToSize(const NSize& size);
    // As the panel's, but the origin moves by the top inset.
    NRect paddedRect(const NRect& rect, float scale) override;
    void drawRect(const NRect& rect, NBitmapCanvas* canvas) override;
    // The text at the top of the padded rectangle, in the text colour.
    void drawTextInRect(const NRect& rect, NBitmapCanvas* canvas);
    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

private:
    // Everything a measurement depends on besides the size asked for.
    struct MeasureInputs {
        NSmartPtr<NString> text;
        NSmartPtr<NFont> font;
        _NLineBreakMode wrapping;
        NGLMargin padding;
        float borderRadius, borderThickness, contentScale, fontScale;
        bool operator==(const MeasureInputs& other) const;
    };

    MeasureInputs measureInputs() const;
    // The scaled font for the current scales, made anew when the cached one
    // is not it.
    void updateScaledFont(float contentScale, float fontScale);
    NSize measure(double width, double height);
    NSize sizeOfText(NSize limit);

    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_textColor;
    NSmartPtr<NString> m_maskText;
    NSmartPtr<NString> m_text;
    _NLineBreakMode m_textWrapping = NLineBreakModeWordWrap;
    float m_maxWidth = 0;
    _NTextAlignment m_textAlignment = NTextAlignmentCenter;
    NSize m_customContentSize{0, 0};
    NSize m_constraintSize{0, 0};
    NSize m_constrainedContentSize{0, 0};
    bool m_constrainedValid = false;
    MeasureInputs m_constrainedInputs{};
    NSmartPtr<NBitmap> m_measuringBitmap; // detached measuring only
};
