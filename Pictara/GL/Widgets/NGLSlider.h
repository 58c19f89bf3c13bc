// A horizontal track with a draggable handler (the thumb, an NGLButton):
// the track is a bar texture drawn filled up to the handler and empty
// beyond it, and the position runs from 0 at the left to 1 at the right
// (mirrored when right-to-left: the handler and the fill are drawn at
// fill fraction f = 1 - position).
//
// Track geometry (rebuilt in every prepare, in whole points): the track
// starts half a handler in from the frame's left edge and is centred on
// the handler's height; its length is T = trunc(frame width - handler
// width). Sixteen vertices as the progress bar's, with the fill edge at
// X = trunc(f T) held within the caps, and the ends mirrored: the left end
// shows the empty cap until the fill passes it, the right end the filled
// cap once the fill reaches it.
//
// A pointer at x (in the tree's event coordinates) stands for position
// p = (x - frame x - screen offset x - handler width / 2) / (frame width -
// handler width), mirrored when right-to-left and clamped by setPosition.
//
// Input (after the control's press callbacks; nothing more while
// disabled):
// - a touch that begins within 12 points to either side of the handler
//   drags it; moves report positionChanging, the end positionChanged;
// - a mouse or pen press on the handler drags it; elsewhere on the track
//   the handler first jumps under the pointer (positionChanged) and drags
//   when it now lies under it. A drag holds the pointer; its end (release,
//   or the pointer taken away) reports positionChanged at the cursor.
// Disabling the slider mid-drag ends the drag and gives the pointer back.
//
// positionChangingCallback and positionChangedCallback run where input is
// handled, before the posted position is applied (position() already
// answers it); positionSetCallback runs on the render side each time a
// position is applied, so once per frame of an animation.
//
// Properties (keys 26 and 27; others go to NGLBar; null stores 0):
//   26 position (NNumber float)   27 right-to-left (NNumber bool)
#pragma once

#include <cstdint>

#include "NGLBar.h"
#include "NGLButton.h"

N_DECLARE_CLASSNAME(NGLSlider);

enum : int32_t {
    NGLSliderPositionPropKey = 26,
    NGLSliderRightToLeftPropKey = 27,
    NGLSliderLastPropKey = 27,
};

class NGLSlider : public NInherits<NGLSlider, NGLBar, NGLSlider_className> {
public:
    static constexpr uint32_t kVertexFloatCount = 80;
    // How far beside the handler a touch still takes it, in points.
    static constexpr double kTouchSlack = 12;

    NGLSlider();
    ~NGLSlider() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render manager, the textured effect, a new handler (a sub-object
    // that takes no input of its own), the track model and texture
    // coordinates 0.42, 0.42, 0.58, 0.58.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The scene object's size, at least the handler's.
    NGLContentSize calculateContentSize() override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The sprite's: the geometry is built while preparing.
    void setFrameNonatomic(const NRect& frame) override { NGLSprite::setFrameNonatomic(frame); }
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override;
    void handleMouseEvent(NGLMouseEvent* event) override;
    void handleTabletEvent(NGLTabletEvent* event) override;
    void handlePointerTargetLoss() override;
    void setAlphaNonatomic(float alpha) override;
    void setEnabledNonatomic(bool enabled) override;

    // setPosition, then positionChangingCallback.
    virtual void positionChanging(float position);
    // setPosition, then positionChangedCallback.
    virtual void positionChanged(float position);
    // The handler's origin in the slider's frame for fill fraction `fill`.
    virtual NPoint calculateHandlerOrigin(float fill, const NIntSize& handlerSize) const;
    // Stores the position, then positionSetCallback.
    virtual void setPositionNonatomic(float position);

    NGLButton* handler() const { return m_handler; }
    bool isDragging() const { return m_dragging; }
    float positionNonatomic() const { return m_position; }
    bool usingRightToLeftNonatomic() const { return m_rightToLeft; }
    // The position the pointer at `x` stands for (not clamped).
    float positionForPointer(double x) const;

    // ------------------------------------------------------- any thread
    // These two assert when no value is found.
    float position() const;
    bool usingRightToLeft() const;
    // Clamped to 0 .. 1.
    void setPosition(float position);
    // From position() to `position` (not clamped).
    void setPositionAnimated(float position, float duration, float delay);
    float value() const;
    void setValue(float value);
    void setValueAnimated(float value, float duration, float delay);
    void setUsingRightToLeft(bool rightToLeft);

    NCallback<NSmartPtr<NGLSlider>> positionChangingCallback;
    NCallback<NSmartPtr<NGLSlider>> positionChangedCallback;
    NCallback<NSmartPtr<NGLSlider>> positionSetCallback;

protected:
    // Everything of setDefaultsFromRenderManager after the render manager.
    void addSliderParts();
    void fireSlider(NCallback<NSmartPtr<NGLSlider>>& callback);
    float fillFraction(float position) const { return m_rightToLeft ? 1 - position : position; }

private:
    void layoutSlider(NGLPrepareInfo* info);
    // A press at `point`: drag the handler, or jump it there first.
    void handlePointerPan(const NPoint& point);
    void pressAt(const NPoint& point);
    NPoint publishedOffset() const;

    float m_position = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 1;
    bool m_rightToLeft = false;
    NSmartPtr<NGLButton> m_handler;
    bool m_dragging = false;
};
