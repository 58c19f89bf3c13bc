// The placed panel: the base of every chart widget that the chart places
// beside its plot area (legends, labels, the caption, the time axis). A
// panel is a view: its picture is drawn on the main thread into a bitmap
// that becomes the sprite's texture. It adds a background brush, a border
// (colour, thickness, corner radius), a margin that the chart's layout
// keeps free around it (the panel never reads it), a padding between the
// border and the content, an opacity (the sprite's alpha) and a link to
// the chart through the chart-settings delegate.
//
// Attached and detached. A panel is attached once it has a render manager
// (given by the object factory, or taken from the delegate by
// setChartSettingsDelegate). Detached, every setter only stores and every
// getter reads the stored fields. Attached, the border and background
// setters also request a redraw, and visibility and opacity go through the
// property transactions (any thread); setVisible then also asks the
// delegate for a layout, every time, changed or not. Margin and padding
// never request anything: they take effect at the chart's next layout.
//
// The other setters write their fields without a lock and drawRect reads
// them on the main thread: call them on the main thread.
//
// Settings dictionary: "visible" (bool), "background" (the brush's own
// dictionary, only with a brush), "borderColor" (packed colour, only with
// a colour), "borderRadius", "borderThickness" (floats), "margin.left",
// "margin.right", "margin.bottom", "margin.top", "padding.left",
// "padding.right", "padding.bottom", "padding.top" (doubles), "opacity"
// (float). Reading: a missing "visible" hides the panel and a missing
// "opacity" is 1; a margin or padding is applied only when all four of
// its keys are present; the background's "type" ("solidColorBrush",
// "linearGradientBrush", "textureBrush") makes a new brush, any other
// value keeps the present one, and the brush, new or kept, reads the
// nested dictionary. Reading requests no redraw by itself.
#pragma once

#include "MWChartSettingsDelegate.h"
#include "NGLTypes.h"
#include "NGLView.h"
#include "NWBrush.h"

class NDictionary;
class NMutableDictionary;

N_DECLARE_CLASSNAME(NWPlaced);

class NWPlaced : public NInherits<NWPlaced, NGLView, NWPlaced_className> {
public:
    NWPlaced();

    // Attached: through the transactions, then a layout request to the
    // delegate (when there is one). Detached: the stored visibility only.
    void setVisible(bool visible) override;
    // The background and the border into the view's bitmap; `rect` is the
    // whole bitmap in pixels. Subclasses call it first and draw on top.
    void drawRect(const NRect& rect, NBitmapCanvas* canvas) override;

    // Stores the pointer (not owned). A delegate given to a detached panel
    // attaches it to the delegate's render manager.
    virtual void setChartSettingsDelegate(MWChartSettingsDelegate* delegate);
    // The size of the frame, in points; subclasses answer the size their
    // content wants.
    virtual NSize contentSize();
    // The rectangle inside `rect` left for content: inset by half the
    // auto padding and by the padding × scale (the scale from points to the
    // rectangle's units), the origin moved by the left and bottom insets;
    // each value rounded to the nearest whole number, halves away from
    // zero. The size may come out negative.
    virtual NRect paddedRect(const NRect& rect, float scale);
    // Redraws; the chart calls it after its data changed.
    virtual void updateData();
    virtual void serializeToDict(NMutableDictionary* dict);
    virtual void deserializeFromDict(NDictionary* dict);

    // floor(max(borderThickness, scale × borderRadius / 1.5)): what the
    // border and the rounded corners take from each side.
    float autoPadding(float scale) const;

    NWBrush* background() const { return m_background.get(); }
    void setBackground(NWBrush* background);
    NColor* borderColor() const { return m_borderColor.get(); }
    void setBorderColor(NColor* color);
    float borderRadius() const { return m_borderRadius; }
    void setBorderRadius(float radius);
    float borderThickness() const { return m_borderThickness; }
    void setBorderThickness(float thickness);
    const NGLMargin& margin() const { return m_margin; }
    void setMargin(const NGLMargin& margin) { m_margin = margin; }
    const NGLMargin& padding() const { return m_padding; }
    void setPadding(const NGLMargin& padding) { m_padding = padding; }
    MWChartSettingsDelegate* chartSettingsDelegate() const { return m_chartSettingsDelegate; }
    // The sprite's alpha: the newest pending value when attached.
    float opacity() const;
    void setOpacity(float opacity);

    bool isAttached() const { return renderManager() != nullptr; }

protected:
    // Visibility, content scale and font scale: through the transactions
    // when attached, the stored values when detached.
    bool currentVisible() const;
    float currentContentScale() const;
    float currentFontScale() const;
    // A redraw when attached.
    void setNeedsDisplayIfAttached();

    NSmartPtr<NWBrush> m_background;
    NSmartPtr<NColor> m_borderColor;
    float m_borderRadius = 0;
    float m_borderThickness = 0;
    NGLMargin m_margin{0, 0, 0, 0};
    NGLMargin m_padding{0, 0, 0, 0};
    MWChartSettingsDelegate* m_chartSettingsDelegate = nullptr; // not owned
};
