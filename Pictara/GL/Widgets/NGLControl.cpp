/*
 * Adds an enabled flag, a tooltip and press callbacks to a sprite. Setters post values to the
 * render manager and setValueForProp stores them when they are applied, while the event handlers
 * turn raw input into down and up callbacks. Touch and tablet presses are paired through
 * m_tracking, which derived classes share; mouse presses are not.
 */
#include "NGLControl.h"

#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLControl);

NGLControl::NGLControl() = default;

NGLControl::~NGLControl() = default;

bool NGLControl::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLControlEnabledPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        // Goes through the virtual setter so that a derived class can react, as the button does by
        // cancelling a press. A null number disables the control.
        setEnabledNonatomic(number && number->boolValue());
        return true;
    }
    case NGLControlTooltipTextPropKey:
        // A null value removes the text, after which hovers show no tooltip.
        m_tooltipText = NQueryClass<NString>(value);
        return true;
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLControl::getValueForProp(int key) const
{
    switch (key) {
    case NGLControlEnabledPropKey:
        return NNumber::numberWithBool(m_enabled);
    case NGLControlTooltipTextPropKey:
        return NSmartPtr<NObject>(m_tooltipText.get());
    default:
        return NGLSprite::getValueForProp(key);
    }
}

void NGLControl::setEnabledNonatomic(bool enabled) { m_enabled = enabled; }

bool NGLControl::enabled() const
{
    // Reads the posted value, so input handlers honour a setEnabled call that has not been applied
    // yet; enabledNonatomic would still give the old one.
    NSmartPtr<NNumber> number = m_renderManager->getAtomicValueFromObject<NNumber>(this, NGLControlEnabledPropKey);
    return number && number->boolValue();
}

void NGLControl::setEnabled(bool enabled)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(enabled), NGLControlEnabledPropKey);
}

NSmartPtr<NString> NGLControl::tooltipText() const
{
    return m_renderManager->getAtomicValueFromObject<NString>(this, NGLControlTooltipTextPropKey);
}

void NGLControl::setTooltipText(NString* text)
{
    m_renderManager->addToTransaction(this, text, NGLControlTooltipTextPropKey);
    if (NGLNotifierRenderer* overlay = m_renderManager->notifierRenderer())
        overlay->updateTooltipForControl(this);
}

void NGLControl::fire(NCallback<NSmartPtr<NGLControl>>& callback) { callback.perform(NSmartPtr<NGLControl>(this)); }

// ------------------------------------------------------------------ input

bool NGLControl::isLeftButton(NGLMouseEvent* event)
{
    // The type is tested first, so the button is looked at only for button events.
    return event->type() == NGLMouseEventTypeButton && event->button() == NGLMouseButtonLeft;
}

void NGLControl::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    NGLTouch* touch = event->count() ? event->touchAtIndex(0) : nullptr;
    if (!touch)
        return;
    if (touch->phase() == NGLEventPhaseBegan && !m_tracking) {
        // Tracking changes before the callback in both branches, so a callback sees the new state.
        // A touch that begins while one is held matches neither branch.
        m_tracking = true;
        fire(touchDownCallback);
    } else if (touch->phase() == NGLEventPhaseEnded && m_tracking) {
        m_tracking = false;
        fire(hitWithTouch(touch) ? touchUpInsideCallback : touchUpOutsideCallback);
    }
}

void NGLControl::handleMouseEvent(NGLMouseEvent* event)
{
    if (!isLeftButton(event))
        return;
    // Each event stands alone: a release fires an up callback even if no press came before it.
    if (event->pressed())
        fire(touchDownCallback);
    else
        fire(hitWithMouseEvent(event) ? touchUpInsideCallback : touchUpOutsideCallback);
}

void NGLControl::handleTabletEvent(NGLTabletEvent* event)
{
    // Repeated click events fire touch down once, and non-click events while idle fire nothing.
    if (event->isClickEvent() && !m_tracking) {
        m_tracking = true;
        fire(touchDownCallback);
    } else if (!event->isClickEvent() && m_tracking) {
        m_tracking = false;
        fire(hitWithTabletEvent(event) ? touchUpInsideCallback : touchUpOutsideCallback);
    }
}

void NGLControl::handleHiLevelEvent(NGLHiLevelEvent* event) { handleTooltip(event); }

void NGLControl::handleTooltip(NGLHiLevelEvent* event)
{
    // Reads the newest posted text, so a hover can show a tooltip whose text is still pending.
    NSmartPtr<NString> text = tooltipText();
    if (!text || !NQueryClass<NGLHoverEvent>(event))
        return;
    if (event->phase() == NGLEventPhaseBegan)
        showTooltip(true);
    else if (event->phase() == NGLEventPhaseEnded)
        showTooltip(false);
}

void NGLControl::showTooltip(bool show)
{
    // Tolerates a missing render manager or overlay, so callers such as the button's press
    // handlers need not check for a tooltip first.
    NGLNotifierRenderer* overlay = m_renderManager ? m_renderManager->notifierRenderer() : nullptr;
    if (!overlay)
        return;
    if (show)
        overlay->showTooltipForControl(this);
    else
        overlay->hideTooltipForControl(this);
}
