// Two containers of the interface kit.
//
// NGLSegmentedControl is a row of button segments laid side by side at
// their bitmap sizes, from x = 0. As an action group it behaves like a set
// of radio buttons (a segment pushed while on turns itself off, so the
// group may end with none on); every pushed segment is reported with its
// index through segmentPushedCallback. The control draws nothing itself.
// A negative segment count is logged and ignored.
//
// NGLToolbar lays its items out with the layouter attached to it and shows
// a "more" indicator at its right end, vertically centred, while a box
// layouter reports that the items overflowed. moreIndicatorCallback says
// true when the indicator appears and false when it goes again; the
// indicator never counts towards the toolbar's content size, and its
// content width is the room the box layouters keep free for it. A tap
// with a count of 2 fires doubleTapCallback; mouse and tablet events are
// ignored.
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NGLButton.h"
#include "NGLSprite.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(NGLSegmentedControl);
N_DECLARE_CLASSNAME(NGLToolbar);

class NGLSegmentedControl : public NInherits<NGLSegmentedControl, NGLSprite, NGLSegmentedControl_className> {
public:
    // Disconnects the segments, which may outlive the control.
    ~NGLSegmentedControl() override;

    // Only the render manager: no model or effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The scene object's size; a zero width becomes the sum of the buttons'
    // bitmap widths, a zero height the tallest button's bitmap height.
    NGLContentSize calculateContentSize() override;
    // The sprite's, then the segments side by side from x = 0.
    void setFrameNonatomic(const NRect& frame) override;

    // Removes segments from the end, or appends fresh buttons (on/off when
    // the control is an action group).
    void setSegmentsCount(int64_t count);
    int64_t segmentsCount() const;
    // Null outside 0 .. count - 1.
    NGLButton* buttonForIndex(int64_t index) const;
    bool isActionGroup() const { return m_isActionGroup; }
    void setIsActionGroup(bool actionGroup);
    // Only for an action group and a valid index: that segment on, the
    // others off. No callback fires.
    void setActiveButtonIndex(int64_t index);
    // Connected to every segment's pushed callback.
    void buttonPushed(NSmartPtr<NGLControl> control);

    NCallback<NSmartPtr<NGLButton>, long long> segmentPushedCallback;

private:
    NSmartPtr<NMutableArray> m_buttons;
    bool m_isActionGroup = false;
};

class NGLToolbar : public NInherits<NGLToolbar, NGLSprite, NGLToolbar_className> {
public:
    ~NGLToolbar() override;

    NGLContentSize calculateContentSize() override;
    void handleMouseEvent(NGLMouseEvent* event) override;
    void handleTabletEvent(NGLTabletEvent* event) override;
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    void layoutSubObjects() override;
    // The indicator's content size; zeros without one.
    NGLReservedSize reservedSize() const override;

    NGLSprite* moreIndicator() const { return m_moreIndicator; }
    // Replaces the indicator among the sub-objects; the new one starts hidden.
    void setMoreIndicator(NGLSprite* indicator);

    NCallback<NSmartPtr<NGLToolbar>> doubleTapCallback;
    NCallback<NSmartPtr<NGLToolbar>, bool> moreIndicatorCallback;

private:
    NSmartPtr<NGLSprite> m_moreIndicator;
};
