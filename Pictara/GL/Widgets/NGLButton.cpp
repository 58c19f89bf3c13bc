/*
 * Splits a push button between two sides: input handlers and plain setters post property values
 * through the render manager, and setValueForProp later applies them to the members that prepare
 * reads when it picks a texture. Handlers decide from the posted values (isPushed, isOn, isOnOff),
 * so they see a change before it is applied. m_tracking is the exception: it is written directly
 * and links the start of a press to its end. Bitmaps, textures and property keys share one index
 * order, given by slot(), and the code relies on the three staying aligned.
 */
#include "NGLButton.h"

#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLButton);

NGLButton::NGLButton() = default;

NGLButton::~NGLButton()
{
    // The textures are released on the render side.
    if (m_renderManager)
        for (NSmartPtr<NGLTexture>& texture : m_textures)
            if (texture)
                m_renderManager->addToTransactionForDestruction(texture);
}

// ------------------------------------------------------------- properties

bool NGLButton::setValueForProp(NObject* value, int key)
{
    // The eight bitmap keys are contiguous and in slot() order, so the key alone gives set and
    // state. Key 28 gives index 5: not below 4, so the off set, and 5 % 4 = 1, the pushed state;
    // slot(NGLButtonStatePushed, false) is 5 as well. Reordering the keys would break this and the
    // getters.
    if (key >= NGLButtonNormalOnBitmapPropKey && key <= NGLButtonHoverOffBitmapPropKey) {
        int index = key - NGLButtonNormalOnBitmapPropKey;
        NBitmap* bitmap = NQueryClass<NBitmap>(value);
        bool on = index < 4;
        switch (index % 4) {
        case NGLButtonStateNormal:
            setNormalBitmapNonatomic(bitmap, on);
            break;
        case NGLButtonStatePushed:
            setPushedBitmapNonatomic(bitmap, on);
            break;
        case NGLButtonStateDisabled:
            setDisabledBitmapNonatomic(bitmap, on);
            break;
        default:
            setHoverBitmapNonatomic(bitmap, on);
            break;
        }
        return true;
    }
    // A null number makes the flag false. Keys not handled here pass the untouched value on to
    // NGLControl.
    NNumber* number = NQueryClass<NNumber>(value);
    bool flag = number && number->boolValue();
    switch (key) {
    case NGLButtonPushedPropKey:
        m_pushed = flag;
        return true;
    case NGLButtonOnPropKey:
        m_on = flag;
        return true;
    case NGLButtonOnOffPropKey:
        m_onOff = flag;
        return true;
    case NGLButtonHoveredPropKey:
        m_hovered = flag;
        return true;
    default:
        return NGLControl::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLButton::getValueForProp(int key) const
{
    // Answers from the stored bitmaps, not the textures, so a bitmap set before there was a state
    // manager can still be read back.
    if (key >= NGLButtonNormalOnBitmapPropKey && key <= NGLButtonHoverOffBitmapPropKey)
        return NSmartPtr<NObject>(m_bitmaps[key - NGLButtonNormalOnBitmapPropKey].get());
    switch (key) {
    case NGLButtonPushedPropKey:
        return NNumber::numberWithBool(m_pushed);
    case NGLButtonOnPropKey:
        return NNumber::numberWithBool(m_on);
    case NGLButtonOnOffPropKey:
        return NNumber::numberWithBool(m_onOff);
    case NGLButtonHoveredPropKey:
        return NNumber::numberWithBool(m_hovered);
    default:
        return NGLControl::getValueForProp(key);
    }
}

// ------------------------------------------------------------ render side

void NGLButton::setStateBitmapNonatomic(int index, NBitmap* bitmap)
{
    // Stored before the early return below, so the property keeps its value even when no texture
    // can be made.
    m_bitmaps[index] = bitmap;
    if (!m_textures[index]) {
        NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
        if (!manager)
            return; // no back end yet: nothing to upload to
        // The texture takes the filtering mode in force now; setTextureFilteringModeNonatomic
        // brings existing ones up to date when the mode changes.
        m_textures[index] = NGLTexture::textureWithFilteringMode(manager, textureFilteringModeNonatomic());
    }
    m_textures[index]->setBitmap(bitmap);
}

void NGLButton::setNormalBitmapNonatomic(NBitmap* bitmap, bool on)
{
    setStateBitmapNonatomic(slot(NGLButtonStateNormal, on), bitmap);
    // Gives the sprite its texture at once instead of waiting for prepare, which may swap it for
    // another state's texture.
    if (!on)
        setTextureNonatomic(m_textures[slot(NGLButtonStateNormal, false)]);
}

void NGLButton::setPushedBitmapNonatomic(NBitmap* bitmap, bool on)
{
    setStateBitmapNonatomic(slot(NGLButtonStatePushed, on), bitmap);
}

void NGLButton::setDisabledBitmapNonatomic(NBitmap* bitmap, bool on)
{
    setStateBitmapNonatomic(slot(NGLButtonStateDisabled, on), bitmap);
}

void NGLButton::setHoverBitmapNonatomic(NBitmap* bitmap, bool on)
{
    setStateBitmapNonatomic(slot(NGLButtonStateHover, on), bitmap);
}

void NGLButton::setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode)
{
    NGLControl::setTextureFilteringModeNonatomic(mode);
    // Only one of the eight is the sprite's texture at a time, so the others must be given the
    // mode here or a later state change would show the old filtering.
    for (NSmartPtr<NGLTexture>& texture : m_textures)
        if (texture)
            texture->setFilteringMode(mode);
}

void NGLButton::setEnabledNonatomic(bool enabled)
{
    NGLControl::setEnabledNonatomic(enabled);
    // Cleared in both directions because handleHiLevelEvent ignores hovers while disabled: the end
    // of a hover could be missed and the flag would stick. After enabling, the hover look returns
    // with the next hover that begins.
    m_hovered = false;
    // A disabled button takes no more input: a press it holds is cancelled
    // and the pointer goes back to the scene.
    if (!enabled && m_tracking) {
        // The pointer is given up before endPress fires touch up outside, so that callback already
        // finds it free. Passing false skips the toggle and the pushed action.
        releasePointer();
        endPress(false);
    }
}

// Disabled is tested before pushed, and pushed before hovered, so the first flag that holds
// decides. With the button on and hovered, and textures only in slots 7 and 0, hover(on) in slot 3
// is null and slot 7, hover(off), wins over normal(on). The result is null when none of the
// candidates exists.
NGLTexture* NGLButton::chosenTextureNonatomic() const
{
    auto texture = [this](int32_t state, bool on) { return m_textures[slot(state, on)].get(); };
    auto either = [](NGLTexture* first, NGLTexture* second) { return first ? first : second; };
    if (!enabledNonatomic())
        return m_on ? either(texture(NGLButtonStateDisabled, true), texture(NGLButtonStateDisabled, false))
                    : texture(NGLButtonStateDisabled, false);
    if (!m_on) {
        if (m_pushed)
            return either(texture(NGLButtonStatePushed, false), texture(NGLButtonStateNormal, false));
        if (m_hovered)
            return either(texture(NGLButtonStateHover, false), texture(NGLButtonStateNormal, false));
        return texture(NGLButtonStateNormal, false);
    }
    if (m_pushed)
        return either(texture(NGLButtonStatePushed, true), texture(NGLButtonStatePushed, false));
    if (m_hovered)
        return either(texture(NGLButtonStateHover, true),
                      either(texture(NGLButtonStateHover, false), texture(NGLButtonStateNormal, true)));
    return texture(NGLButtonStateNormal, true);
}

NTransform NGLButton::prepare(NGLPrepareInfo* info)
{
    // The choice must come before the base prepares the sprite with it. A picking pass keeps
    // whatever texture the last choice left.
    if (!info->picking)
        setTextureNonatomic(chosenTextureNonatomic());
    return NGLControl::prepare(info);
}

void NGLButton::pushedAction()
{
    fire(touchUpInsideCallback);
    fire(pushedCallback);
}

// ------------------------------------------------------------ any thread

bool NGLButton::isPushed() const { return requiredValue<NNumber>(NGLButtonPushedPropKey)->boolValue(); }

bool NGLButton::isOn() const { return requiredValue<NNumber>(NGLButtonOnPropKey)->boolValue(); }

bool NGLButton::isOnOff() const { return requiredValue<NNumber>(NGLButtonOnOffPropKey)->boolValue(); }

void NGLButton::setIsPushed(bool pushed)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(pushed), NGLButtonPushedPropKey);
}

void NGLButton::setIsOn(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on), NGLButtonOnPropKey);
}

void NGLButton::setIsOnOff(bool onOff)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(onOff), NGLButtonOnOffPropKey);
}

// The index is a slot from 0 to 7 added to the first bitmap key: hover of the off set is slot 7,
// hence key 30.
NSmartPtr<NBitmap> NGLButton::stateBitmap(int index) const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, NGLButtonNormalOnBitmapPropKey + index);
}

void NGLButton::postStateBitmap(int index, NBitmap* bitmap)
{
    m_renderManager->addToTransaction(this, bitmap, NGLButtonNormalOnBitmapPropKey + index);
}

NSmartPtr<NBitmap> NGLButton::normalBitmap(bool on) const { return stateBitmap(slot(NGLButtonStateNormal, on)); }

NSmartPtr<NBitmap> NGLButton::pushedBitmap(bool on) const { return stateBitmap(slot(NGLButtonStatePushed, on)); }

NSmartPtr<NBitmap> NGLButton::disabledBitmap(bool on) const { return stateBitmap(slot(NGLButtonStateDisabled, on)); }

NSmartPtr<NBitmap> NGLButton::hoverBitmap(bool on) const { return stateBitmap(slot(NGLButtonStateHover, on)); }

void NGLButton::setNormalBitmap(NBitmap* bitmap, bool on)
{
    // Two different keys are posted for the off set, so neither entry replaces the other while
    // both are pending.
    postStateBitmap(slot(NGLButtonStateNormal, on), bitmap);
    // The button's size follows the normal bitmap of the off set.
    if (!on)
        m_renderManager->addToTransaction(this, bitmap, NGLTexturedObjectBitmapPropKey);
}

void NGLButton::setPushedBitmap(NBitmap* bitmap, bool on) { postStateBitmap(slot(NGLButtonStatePushed, on), bitmap); }

void NGLButton::setDisabledBitmap(NBitmap* bitmap, bool on)
{
    postStateBitmap(slot(NGLButtonStateDisabled, on), bitmap);
}

void NGLButton::setHoverBitmap(NBitmap* bitmap, bool on) { postStateBitmap(slot(NGLButtonStateHover, on), bitmap); }

// ------------------------------------------------------------------ input

void NGLButton::beginPress()
{
    // Posted, and tracking set, before the callback, so a touch down callback reads the button as
    // pushed and held.
    setIsPushed(true);
    m_tracking = true;
    fire(touchDownCallback);
}

void NGLButton::endPress(bool inside)
{
    // The press is fully over before any callback runs, so a callback that disables the button
    // does not cancel it a second time.
    setIsPushed(false);
    m_tracking = false;
    if (!inside) {
        fire(touchUpOutsideCallback);
        return;
    }
    // Both reads see pending values, so two presses completed before a commit toggle twice: off,
    // on, off again.
    if (isOnOff())
        setIsOn(!isOn());
    pushedAction();
}

void NGLButton::releasePointer()
{
    // The test for this button matters because a touch press never takes the pointer; without it,
    // ending such a press could drop another object's tracking.
    if (m_renderManager && m_renderManager->pointerTrackingObject() == this)
        m_renderManager->trackPointerForObject(nullptr);
}

void NGLButton::handleMouseEvent(NGLMouseEvent* event)
{
    if (!enabled() || !isLeftButton(event))
        return;
    // A callback may let go of the last other reference to the button. This one keeps it alive
    // between and after the callbacks, while members are still in use.
    NSmartPtr<NGLButton> keep(this);
    if (event->pressed()) {
        showTooltip(false);
        m_renderManager->trackPointerForObject(this);
        beginPress();
    } else if (m_tracking) {
        // Tracking ends before the callbacks, so one that hands the pointer to another object is
        // not undone afterwards. The hit test is an argument of endPress and so is also done
        // before they run.
        m_renderManager->trackPointerForObject(nullptr);
        endPress(hitWithMouseEvent(event));
    }
}

void NGLButton::handleTabletEvent(NGLTabletEvent* event)
{
    if (!enabled())
        return;
    NSmartPtr<NGLButton> keep(this);
    if (event->isClickEvent()) {
        // A further click event during a press is not a new press; without this test touch down
        // would fire again.
        if (m_tracking)
            return;
        showTooltip(false);
        m_renderManager->trackPointerForObject(this);
        beginPress();
    } else if (m_tracking) {
        m_renderManager->trackPointerForObject(nullptr);
        endPress(hitWithTabletEvent(event));
    }
}

void NGLButton::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    if (!enabled())
        return;
    NGLTouch* touch = event->count() ? event->touchAtIndex(0) : nullptr;
    if (!touch)
        return;
    NSmartPtr<NGLButton> keep(this);
    switch (touch->phase()) {
    case NGLEventPhaseBegan:
        if (!m_tracking)
            beginPress();
        break;
    case NGLEventPhaseChanged:
        if (m_tracking) {
            // The pushed look follows the finger.
            bool inside = hitWithTouch(touch);
            // Posts only when the finger crosses the edge, not on each move. Tracking stays on
            // outside, so sliding back in and lifting still completes the press.
            bool pushed = isPushed();
            if (pushed && !inside)
                setIsPushed(false);
            else if (inside && !pushed)
                setIsPushed(true);
        }
        break;
    case NGLEventPhaseEnded:
        if (m_tracking)
            endPress(hitWithTouch(touch));
        break;
    default:
        break;
    }
}

void NGLButton::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    handleTooltip(event);
    if (!enabled())
        return;
    NSmartPtr<NGLButton> keep(this);
    if (NQueryClass<NGLHoverEvent>(event)) {
        if (event->phase() == NGLEventPhaseBegan || event->phase() == NGLEventPhaseEnded) {
            bool arriving = event->phase() == NGLEventPhaseBegan;
            if (m_tracking)
                setIsPushed(arriving);
            // Posted even when no press is held, and applied through setValueForProp like the
            // other flags, since m_hovered belongs to the render side.
            m_renderManager->addToTransaction(this, NNumber::numberWithBool(arriving), NGLButtonHoveredPropKey);
        }
        return;
    }
    if (NQueryClass<NGLMouseOverWindowEvent>(event) && m_tracking) {
        // Entering or leaving the window cancels the press; the pointer
        // goes back to the scene, as any object's would.
        releasePointer();
        setIsPushed(false);
        // The steps match endPress(false). A release that arrives later finds tracking off and
        // does nothing.
        m_tracking = false;
        fire(touchUpOutsideCallback);
    }
    // Independent of tracking: a double tap leaves the pushed and on states alone.
    if (NGLTapEvent* tap = NQueryClass<NGLTapEvent>(event); tap && tap->tapCount() == 2)
        fire(doubleTapCallback);
}
