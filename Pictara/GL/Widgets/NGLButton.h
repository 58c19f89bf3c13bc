// A push button drawn from bitmaps: one per visual state (normal, pushed,
// disabled, hover) in two sets, for the button's on state and its off
// state. The pushed look follows the pointer while a press is held; an
// on/off button toggles its on state with each completed press, before
// the callbacks run, so they read the new state; a pushed action fires
// touch up inside and then the pushed callback; a tap with a count of 2
// fires the double-tap callback.
//
// Each state texture is made on the render side when its bitmap is first
// set (even to null) and keeps existing after that: a state whose bitmap
// was cleared shows an empty texture rather than falling back. Setting the
// normal bitmap of the off set also sets the button's own bitmap, so its
// size (and content size) follow that bitmap.
//
// Displayed texture, chosen in every prepare except picking ("A or B":
// A's texture when it exists, else B's):
//   enabled, off: pushed -> pushed(off) or normal(off); hovered ->
//     hover(off) or normal(off); else normal(off)
//   enabled, on: pushed -> pushed(on) or pushed(off); hovered -> hover(on)
//     or hover(off) or normal(on); else normal(on)
//   disabled: on -> disabled(on) or disabled(off); off -> disabled(off)
//
// Press handling (every handler first returns while disabled; the hover
// step that shows the tooltip runs before that test):
// - mouse, left button: a press hides the tooltip, makes the button the
//   pointer-tracked object, pushes it, starts tracking and fires touch
//   down; a release while tracking ends the pointer tracking, un-pushes,
//   stops tracking and, over the button, toggles (on/off mode) and runs
//   the pushed action, else fires touch up outside;
// - tablet: the same with click events as presses;
// - touch: began pushes and fires touch down; moves push or un-push as the
//   finger enters or leaves; ended completes like a mouse release;
// - hover began/ended push/un-push while tracking and post hovered; the
//   pointer entering or leaving the window cancels a press (touch up
//   outside).
// Disabling a button mid-press releases the pointer tracking and cancels
// the press, so the pointer is free for the rest of the scene.
//
// Properties (keys 23 to 34; others go to NGLControl; null: the empty
// state):
//   23-26 normal, pushed, disabled, hover bitmaps of the on set (NBitmap)
//   27-30 the same of the off set
//   31 pushed, 32 on, 33 on/off mode, 34 hovered (NNumber bool)
#pragma once

#include <cstdint>

#include "NGLControl.h"
#include "NGLTexture.h"

N_DECLARE_CLASSNAME(NGLButton);

enum : int32_t {
    NGLButtonNormalOnBitmapPropKey = 23,
    NGLButtonPushedOnBitmapPropKey = 24,
    NGLButtonDisabledOnBitmapPropKey = 25,
    NGLButtonHoverOnBitmapPropKey = 26,
    NGLButtonNormalOffBitmapPropKey = 27,
    NGLButtonPushedOffBitmapPropKey = 28,
    NGLButtonDisabledOffBitmapPropKey = 29,
    NGLButtonHoverOffBitmapPropKey = 30,
    NGLButtonPushedPropKey = 31,
    NGLButtonOnPropKey = 32,
    NGLButtonOnOffPropKey = 33,
    NGLButtonHoveredPropKey = 34,
    NGLButtonLastPropKey = 34,
};

// The visual states, in the order of their slots within a set.
enum : int32_t {
    NGLButtonStateNormal = 0,
    NGLButtonStatePushed = 1,
    NGLButtonStateDisabled = 2,
    NGLButtonStateHover = 3,
};

class NGLButton : public NInherits<NGLButton, NGLControl, NGLButton_className> {
public:
    NGLButton();
    ~NGLButton() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Chooses the displayed texture, then prepares as a sprite.
    NTransform prepare(NGLPrepareInfo* info) override;
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;
    void handleMouseEvent(NGLMouseEvent* event) override;
    void handleTabletEvent(NGLTabletEvent* event) override;
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    void setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode) override;
    // Also clears hovered; disabling ends a press in progress.
    void setEnabledNonatomic(bool enabled) override;

    // Fires touch up inside, then the pushed callback.
    virtual void pushedAction();
    virtual void setNormalBitmapNonatomic(NBitmap* bitmap, bool on);
    virtual void setPushedBitmapNonatomic(NBitmap* bitmap, bool on);
    virtual void setDisabledBitmapNonatomic(NBitmap* bitmap, bool on);
    virtual void setHoverBitmapNonatomic(NBitmap* bitmap, bool on);

    // ------------------------------------------------------ render side
    // The texture of a state of the on or off set; null until its bitmap
    // was first set.
    NGLTexture* stateTextureNonatomic(int32_t state, bool on) const { return m_textures[slot(state, on)]; }
    bool isPushedNonatomic() const { return m_pushed; }
    bool isOnNonatomic() const { return m_on; }
    bool isHoveredNonatomic() const { return m_hovered; }

    // ------------------------------------------------------- any thread
    // These three assert when no value is found.
    bool isPushed() const;
    bool isOn() const;
    bool isOnOff() const;
    void setIsPushed(bool pushed);
    void setIsOn(bool on);
    void setIsOnOff(bool onOff);
    NSmartPtr<NBitmap> normalBitmap(bool on) const;
    NSmartPtr<NBitmap> pushedBitmap(bool on) const;
    NSmartPtr<NBitmap> disabledBitmap(bool on) const;
    NSmartPtr<NBitmap> hoverBitmap(bool on) const;
    void setNormalBitmap(NBitmap* bitmap, bool on);
    void setPushedBitmap(NBitmap* bitmap, bool on);
    void setDisabledBitmap(NBitmap* bitmap, bool on);
    void setHoverBitmap(NBitmap* bitmap, bool on);

    NCallback<NSmartPtr<NGLControl>> pushedCallback;
    NCallback<NSmartPtr<NGLControl>> doubleTapCallback;

protected:
    static int slot(int32_t state, bool on) { return (on ? 0 : 4) + state; }
    // The displayed texture for the current flags (see the table above).
    NGLTexture* chosenTextureNonatomic() const;

private:
    // A press begins: pushed, tracking, touch down.
    void beginPress();
    // A press ends: un-pushed, idle; over the button the toggle and the
    // pushed action, else touch up outside.
    void endPress(bool inside);
    // The pointer, when this button holds it, goes back to the scene.
    void releasePointer();
    void setStateBitmapNonatomic(int index, NBitmap* bitmap);
    NSmartPtr<NBitmap> stateBitmap(int index) const;
    void postStateBitmap(int index, NBitmap* bitmap);

    NSmartPtr<NGLTexture> m_textures[8];
    NSmartPtr<NBitmap> m_bitmaps[8];
    bool m_pushed = false;
    bool m_on = false;
    bool m_onOff = false;
    bool m_hovered = false;
};
