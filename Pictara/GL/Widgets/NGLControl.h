// The base of the engine's interactive sprites: an enabled flag, a tooltip
// text that the overlay (NGLNotifierRenderer) shows while the pointer
// rests on the control (nothing happens without an overlay), and
// three press callbacks (down, up inside, up outside) fed by touch, mouse
// and tablet input. Buttons, bars and sliders derive from it.
//
// The plain setters are thread-safe and post entries; the plain getters
// read the newest pending value. Event handlers run where events are
// dispatched (the main thread). Callbacks are performed synchronously, in
// connection order, each call with its own reference to the control.
//
// Press handling of the base (bars inherit it):
// - touch: the first touch; began while idle starts tracking and fires
//   touch down; ended while tracking stops it and fires up inside when the
//   touch hits the control, else up outside;
// - mouse: left-button events only; a press fires touch down, a release
//   up inside or up outside by the hit test (no tracking state);
// - tablet: a click while idle starts tracking (touch down); a non-click
//   while tracking ends it (up inside or outside by the hit test);
// - hover events show (began) and hide (ended) the control's tooltip when
//   it has one, enabled or not.
//
// Properties (keys 21 and 22; others go to NGLSprite):
//   21 enabled (NNumber bool; null: false)   22 tooltip text (NString)
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NGLNotifierRenderer.h"
#include "NGLSprite.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NGLControl);

enum : int32_t {
    NGLControlEnabledPropKey = 21,
    NGLControlTooltipTextPropKey = 22,
    NGLControlLastPropKey = 22,
};

class NGLControl : public NInheritsImplements1<NGLControl, NGLSprite, MGLTooltipSource, NGLControl_className> {
public:
    NGLControl();
    ~NGLControl() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;
    void handleMouseEvent(NGLMouseEvent* event) override;
    void handleTabletEvent(NGLTabletEvent* event) override;
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;

    virtual void setEnabledNonatomic(bool enabled);
    bool enabledNonatomic() const { return m_enabled; }
    // MGLTooltipSource: the text the overlay shows.
    NSmartPtr<NString> tooltipTextNonatomic() const override { return m_tooltipText; }
    // Render side: whether a press that began on the control is held.
    bool isTracking() const { return m_tracking; }

    // ------------------------------------------------------- any thread
    // False when no value is found.
    bool enabled() const;
    void setEnabled(bool enabled);
    NSmartPtr<NString> tooltipText() const;
    // Posts the text, then refreshes the tooltip on screen when it is this
    // control's.
    void setTooltipText(NString* text);

    NCallback<NSmartPtr<NGLControl>> touchDownCallback;
    NCallback<NSmartPtr<NGLControl>> touchUpInsideCallback;
    NCallback<NSmartPtr<NGLControl>> touchUpOutsideCallback;

protected:
    void fire(NCallback<NSmartPtr<NGLControl>>& callback);
    // The tooltip step of the high-level handler: a hover shows (began)
    // or hides (ended) the tooltip when the control has a text.
    void handleTooltip(NGLHiLevelEvent* event);
    // Asks the overlay to show or hide this control's tooltip.
    void showTooltip(bool show);
    static bool isLeftButton(NGLMouseEvent* event);

    bool m_tracking = false;

private:
    bool m_enabled = true;
    NSmartPtr<NString> m_tooltipText;
};
