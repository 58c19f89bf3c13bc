// Sliders with ticks. NGLDiscreteSlider has a tick count n: the position
// snaps to the nearest of the n evenly spaced ticks (step 1 / (n - 1),
// halves away from zero, so a release exactly between two ticks goes to
// the upper one) when a drag ends, and the slider moves by tick index.
// While a drag runs the handler follows the pointer freely, unless snap
// while dragging is set. With fewer than two ticks there is nothing to
// snap to: drags, goToBeginning, goToEnd and setIndex do nothing, the
// index is 0 and the handler is placed as a plain slider's.
//
// NGLTickedSlider draws the ticks as short lines through a layer of its
// own (NGLSliderTicks) under the handler: tick i of n at the place of the
// handler's centre for fill fraction i / (n - 1) (a single tick at the
// start), whole-pixel aligned and centred on a pixel for odd widths.
//
// Properties (null values store 0, false or null):
//   NGLDiscreteSlider: 28 tick count (NNumber int), 29 snap the handler to
//     the ticks (NNumber bool)
//   NGLTickedSlider: 30 tick colour (NColor), 31 tick width, 32 tick
//     length, 33 tick offset (NNumber float, points). Ignored before the
//     ticks layer exists; the same colour object or an equal float changes
//     nothing; a null float clears a positive value. A new colour, width
//     or length redraws the ticks; a new offset moves them at once.
#pragma once

#include <cstdint>

#include "NColor.h"
#include "NGLLayer.h"
#include "NGLSlider.h"

N_DECLARE_CLASSNAME(NGLDiscreteSlider);
N_DECLARE_CLASSNAME(NGLTickedSlider);
N_DECLARE_CLASSNAME(NGLSliderTicks);

enum : int32_t {
    NGLDiscreteSliderTickCountPropKey = 28,
    NGLDiscreteSliderShouldSnapToTicksPropKey = 29,
    NGLTickedSliderTickColorPropKey = 30,
    NGLTickedSliderTickWidthPropKey = 31,
    NGLTickedSliderTickLengthPropKey = 32,
    NGLTickedSliderTickOffsetPropKey = 33,
    NGLTickedSliderLastPropKey = 33,
};

class NGLDiscreteSlider : public NInherits<NGLDiscreteSlider, NGLSlider, NGLDiscreteSlider_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void positionChanging(float position) override;
    void positionChanged(float position) override;
    // On the nearest tick, on a whole pixel, while snapping.
    NPoint calculateHandlerOrigin(float fill, const NIntSize& handlerSize) const override;
    virtual void setTickCountNonatomic(int32_t count) { m_tickCount = count; }

    int32_t tickCountNonatomic() const { return m_tickCount; }
    bool shouldSnapToTicksNonatomic() const { return m_shouldSnapToTicks; }
    bool snapWhileDragging() const { return m_snapWhileDragging; }
    void setSnapWhileDragging(bool snap) { m_snapWhileDragging = snap; }
    int32_t indexNonatomic() const;
    void setIndexNonatonic(int32_t index);

    // ------------------------------------------------------- any thread
    // These two assert when no value is found.
    int32_t tickCount() const;
    bool shouldSnapToTicks() const;
    void setTickCount(int32_t count);
    void setShouldSnapToTicks(bool snap);
    void goToBeginning();
    void goToEnd();
    void setIndex(int32_t index);
    void goToIndex(int32_t index) { setIndex(index); }
    int32_t index() const;

    // The index of the tick nearest to `position` among `count` ticks (at
    // least two), halves away from zero.
    static int32_t nearestTick(float position, int32_t count);

private:
    int32_t m_tickCount = 2;
    bool m_shouldSnapToTicks = true;
    bool m_snapWhileDragging = false;
};

class NGLSliderTicks;

class NGLTickedSlider : public NInherits<NGLTickedSlider, NGLDiscreteSlider, NGLTickedSlider_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The ticks layer first (under the handler), then the slider's parts.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The sprite's, then the ticks layer's frame.
    void setFrameNonatomic(const NRect& frame) override;
    void setAlphaNonatomic(float alpha) override;
    // A new count redraws the ticks.
    void setTickCountNonatomic(int32_t count) override;

    NGLSliderTicks* ticksLayer() const { return m_ticks; }
    NColor* tickColorNonatomic() const { return m_tickColor; }
    float tickWidthNonatomic() const { return m_tickWidth; }
    float tickLengthNonatomic() const { return m_tickLength; }
    float tickOffsetNonatomic() const { return m_tickOffset; }

    // ------------------------------------------------------- any thread
    // Null when none; the float getters assert when no value is found.
    NSmartPtr<NColor> tickColor() const;
    void setTickColor(NColor* color);
    float tickWidth() const;
    void setTickWidth(float width);
    float tickLength() const;
    void setTickLength(float length);
    float tickOffset() const;
    void setTickOffset(float offset);

private:
    // The ticks layer spans the slider's width, tick length high, tick
    // offset below the top; only once the handler and the track have
    // their images.
    void updateFrameOfTicks(const NRect& frame);

    NSmartPtr<NGLSliderTicks> m_ticks;
    NSmartPtr<NColor> m_tickColor = NColor::blackColor();
    float m_tickWidth = 1;
    float m_tickLength = 10;
    float m_tickOffset = 0;
};

// The layer that draws a ticked slider's ticks; it draws nothing under any
// other parent.
class NGLSliderTicks : public NInherits<NGLSliderTicks, NGLLayer, NGLSliderTicks_className> {
public:
    void drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas) override;
};
