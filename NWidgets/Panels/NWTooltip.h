// The tooltip bubble: a rounded rectangle filled with a brush and stroked
// with a border, with an optional triangular pin on one of its sides that
// points at what the bubble describes, holding a text and an optional
// image. It is a layer: the render side draws it into the layer's bitmap.
//
// Every property exists twice. The thread-safe accessors post the value
// through the render manager's property transactions (getters read the
// newest pending value) when the bubble is attached, and write or read the
// field when it is not; the render side applies posted values in
// setValueForProp and marks the layer when the value changes the picture.
//
// Properties (keys 22 to 40; others go to NGLLayer):
//   22 chart-settings delegate (the object implementing it; not owned)
//   23 background (NWBrush)          24 border colour (NColor)
//   25 border radius (NNumber float) 26 border thickness (NNumber float)
//   27 margin (NGLMarginValue)       28 padding (NGLMarginValue)
//   29 font (NFont)                  30 text colour (NColor)
//   31 text (NString; an equal text is not redrawn)
//   32 text wrapping (NNumber int)   33 text alignment (NNumber int)
//   34 maximal width (NNumber float, points; 0: 1024 pixels)
//   35 default pin side, 36 pin side (NNumber int)
//   37 anchor (NObject; kept)        38 pin size (NGLNSizeValue, points)
//   39 image (NBitmap)               40 image alignment (NNumber int)
// A null value resets the field: objects to null, floats, the wrapping and
// the image alignment to 0, the alignment to centre, both pin sides to 3,
// margins and the pin size to zero. Keys 22, 27 and 33 to 40 do not mark
// the layer.
//
// The anchor and the delegate are posted as counted references, so that an
// object released between the post and the commit stays valid until the
// render side has applied it. Once applied, the bubble keeps a reference to
// its anchor (which it only describes) and a plain pointer to its delegate
// (the chart, which owns the bubble).
//
// Pin sides, in the coordinates of the bubble's canvas: 0 no pin, 1 on the
// side at the smallest x, 2 at the largest x, 3 at the largest y, 4 at the
// smallest y. Image alignments: 0 beside the text at smaller x, 1 at
// larger x, 2 above (smaller y), 3 below; other values draw and measure no
// image.
//
// Measuring (points) for content scale s, radius r and thickness t: the
// text in the scaled font within (maxWidth x s or 1024, 1024) plus half the
// scaled font size in width; the image beside or above it; a = max(t, r) x s;
// W = max(2rs, (padding left + right) x s + a + width), H likewise, each
// rounded, divided by s and rounded up; then the pin: sides 1 and 2 add its
// depth to the width and need its width + 2r in height, sides 3 and 4 the
// other way round.
//
// Settings dictionary: "visible", "background" (nested brush), "borderColor",
// "borderRadius", "borderThickness", "margin.*", "padding.*", "opacity",
// "font.name" and "font.size", "textColor", "text", "textWrapping",
// "maxWidth". Reading resets what is missing (hidden, opacity 1, no
// background, colours, font or text, zero numbers).
#pragma once

#include <cstdint>

#include "MWChartSettingsDelegate.h"
#include "NFont.h"
#include "NGLLayer.h"
#include "NGLTypes.h"
#include "NString.h"
#include "NWBrush.h"

class NDictionary;
class NMutableDictionary;

N_DECLARE_CLASSNAME(NWTooltip);

enum : int32_t {
    NWTooltipChartSettingsDelegatePropKey = 22,
    NWTooltipBackgroundPropKey = 23,
    NWTooltipBorderColorPropKey = 24,
    NWTooltipBorderRadiusPropKey = 25,
    NWTooltipBorderThicknessPropKey = 26,
    NWTooltipMarginPropKey = 27,
    NWTooltipPaddingPropKey = 28,
    NWTooltipFontPropKey = 29,
    NWTooltipTextColorPropKey = 30,
    NWTooltipTextPropKey = 31,
    NWTooltipTextWrappingPropKey = 32,
    NWTooltipTextAlignmentPropKey = 33,
    NWTooltipMaxWidthPropKey = 34,
    NWTooltipDefaultArrowOrientationPropKey = 35,
    NWTooltipArrowOrientationPropKey = 36,
    NWTooltipAnchorPropKey = 37,
    NWTooltipPinSizePropKey = 38,
    NWTooltipImagePropKey = 39,
    NWTooltipImageAlignmentPropKey = 40,
    NWTooltipLastPropKey = 40,
};

enum NWTooltipArrowOrientation : int32_t {
    NWTooltipArrowOrientationNone = 0,
    NWTooltipArrowOrientationLeft = 1,
    NWTooltipArrowOrientationRight = 2,
    NWTooltipArrowOrientationBottom = 3,
    NWTooltipArrowOrientationTop = 4,
};

enum NWTooltipImageAlignment : int32_t {
    NWTooltipImageAlignmentLeft = 0,
    NWTooltipImageAlignmentRight = 1,
    NWTooltipImageAlignmentTop = 2,
    NWTooltipImageAlignmentBottom = 3,
};

class NWTooltip : public NInherits<NWTooltip, NGLLayer, NWTooltip_className> {
public:
    NWTooltip();

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Attached: the scene object's thread-safe visibility; detached: the
    // stored one.
    bool visible() const override;
    void setVisible(bool visible) override;
    void setContentScaleNonatomic(float scale) override;
    void setFontScaleNonatomic(float scale) override;
    void drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas) override;
    virtual void setMarginNonatomic(const NGLMargin& margin);
    virtual void setText(NString* text);

    bool isAttached() const { return renderManager() != nullptr; }

    // ------------------------------------------------------- any thread
    MWChartSettingsDelegate* delegateChartSettings() const;
    // Detached, a delegate attaches the bubble to its render manager.
    void setChartSettingsDelegate(MWChartSettingsDelegate* delegate);
    NSmartPtr<NWBrush> background() const;
    void setBackground(NWBrush* background);
    NSmartPtr<NColor> borderColor() const;
    void setBorderColor(NColor* color);
    float borderRadius() const;
    void setBorderRadius(float radius);
    float borderThickness() const;
    void setBorderThickness(float thickness);
    NGLMargin margin() const;
    void setMargin(const NGLMargin& margin);
    NGLMargin padding() const;
    void setPadding(const NGLMargin& padding);
    NSmartPtr<NFont> font() const;
    // Also drops the measuring font.
    void setFont(NFont* font);
    NSmartPtr<NColor> textColor() const;
    void setTextColor(NColor* color);
    NSmartPtr<NString> text() const;
    _NLineBreakMode textWrapping() const;
    void setTextWrapping(_NLineBreakMode mode);
    _NTextAlignment textAlignment() const;
    void setTextAlignment(_NTextAlignment alignment);
    float maxWidth() const;
    void setMaxWidth(float width);
    NWTooltipArrowOrientation defaultArrowOrientation() const;
    void setDefaultArrowOrientation(NWTooltipArrowOrientation orientation);
    NWTooltipArrowOrientation arrowOrientation() const;
    void setArrowOrientation(NWTooltipArrowOrientation orientation);
    NSmartPtr<NObject> anchor() const;
    void setAnchor(NObject* anchor);
    NSmartPtr<NBitmap> image() const;
    void setImage(NBitmap* image);
    NWTooltipImageAlignment imageAlignment() const;
    void setImageAlignment(NWTooltipImageAlignment alignment);
    // The sprite's alpha.
    float opacity() const;
    void setOpacity(float opacity);
    float autoPadding() const;
    // (0, 0) unless there is a background, or a border colour with a
    // thickness above 0, and a default pin side other than 0.
    NSize pinSize() const;
    NSize contentSize();
    NSize contentSize(NString* text);
    void serializeToDict(NMutableDictionary* dict);
    void deserializeFromDict(NDictionary* dict);

    // ------------------------------------------------------ render side
    // Replaces the text without marking the layer.
    void setTextNonatomic(NString* text);
    NString* textNonatomic() const { return m_text; }
    NFont* scaledFontNonatomic() const { return m_scaledFont; }
    NWTooltipArrowOrientation arrowOrientationNonatomic() const { return m_arrowOrientation; }
    // Replaces the pin side without marking the layer.
    void setArrowOrientationNonatomic(NWTooltipArrowOrientation side) { m_arrowOrientation = side; }
    NWTooltipArrowOrientation defaultArrowOrientationNonatomic() const { return m_defaultArrowOrientation; }
    const NGLMargin& marginNonatomic() const { return m_margin; }
    NSize textSizeNonatomic() const { return m_textSize; }
    float autoPaddingNonatomic() const;
    NRect paddedRectNonatomic(const NRect& rect, float scale) const;
    NSize pinSizeNonatomic() const;
    // Measures the stored text and keeps its size for drawing.
    NSize contentSizeNonatomic();
    // Adds the outline to the canvas's current path: rectangle, corner
    // radius, pin position along its side (a fraction), pin width and
    // depth, pin side.
    void addBubble(NRect rect, float radius, float position, float pinWidth, float pinHeight,
                   NWTooltipArrowOrientation side, NBitmapCanvas* canvas);
    void drawTextAndImageInRectNonatomic(const NRect& rect, NBitmapCanvas* canvas);
    // Draws into the layer's bitmap now instead of at the next prepare.
    void redrawNonatomic();
    // Turns the pin so that the bubble `bubble` stays inside `plot`;
    // whether the pin side changed.
    bool correctArrowOrientationNonatomic(const NRect& bubble, const NRect& plot);

private:
    struct MeasureInput {
        NSmartPtr<NString> text;
        NSmartPtr<NFont> font;
        NSmartPtr<NBitmap> image;
        NWTooltipImageAlignment imageAlignment;
        _NLineBreakMode wrapping;
        float maxWidth, radius, thickness, scale;
        NGLMargin padding;
        NWTooltipArrowOrientation side;
        NSize pin;
    };
    NSize measure(const MeasureInput& input, NSize* textSize);
    NSmartPtr<NFont> fontScaled(NFont* font, float contentScale, float fontScale) const;
    void renewScaledFont();
    float currentContentScale() const;
    float currentFontScale() const;
    // Attached: posts; detached: applies on the fields.
    void post(NObject* value, int key);
    NSmartPtr<NObject> read(int key) const;
    NSmartPtr<NObject> readRequired(int key) const;
    float readFloat(int key) const;
    int32_t readInt(int key) const;
    NGLMargin readMargin(int key) const;
    void mark() { setNeedsDisplayNonatomic(true); }

    NSmartPtr<NWBrush> m_background;
    NSmartPtr<NColor> m_borderColor;
    float m_borderRadius = 0;
    float m_borderThickness = 0;
    NGLMargin m_margin{0, 0, 0, 0};
    NGLMargin m_padding{0, 0, 0, 0};
    MWChartSettingsDelegate* m_chartSettingsDelegate = nullptr; // not owned
    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_measuringFont;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_textColor;
    NSmartPtr<NString> m_text;
    _NLineBreakMode m_textWrapping = NLineBreakModeWordWrap;
    float m_maxWidth = 0;
    _NTextAlignment m_textAlignment = NTextAlignmentCenter;
    NSize m_textSize{0, 0};
    NWTooltipArrowOrientation m_arrowOrientation = NWTooltipArrowOrientationBottom;
    NWTooltipArrowOrientation m_defaultArrowOrientation = NWTooltipArrowOrientationBottom;
    NSize m_pinSize{20, 10};
    NSmartPtr<NObject> m_anchor;
    NSmartPtr<NBitmap> m_image;
    NWTooltipImageAlignment m_imageAlignment = NWTooltipImageAlignmentLeft;
    NSmartPtr<NBitmap> m_measuringBitmap; // detached measuring only
};
