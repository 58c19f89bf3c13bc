// The overlay: a render tree that the render manager makes with its
// context, prepares after every other tree each frame (also while it is
// hidden) and draws last, without clearing what lies below. It shows what
// belongs to no scene: the frame-rate label, a debug text label, the
// tooltip of the control under the pointer and a notifier panel (a
// stretched background bitmap with a text and an optional image above
// it). It also keeps three values the rest of the engine reads: the
// device screen rectangle, the view port and the last pointer position.
// Coordinates are the overlay's frame, in points, y growing upwards.
//
// Corner labels (frame rate and debug text), laid out in a rectangle R
// with S the label's text size: frame (10, trunc(R.h - S.h - 15),
// trunc(S.w + 10), trunc(S.h + 10)), text rect (0, trunc(descent + 5),
// frame width, frame height). The frame rate reads "FPS: 59.9", always
// with a point and one decimal.
//
// Tooltips. A control asks to show its tooltip when the pointer rests on
// it: the request waits 1 second, unless a tooltip is visible or one was
// hidden less than 0.5 seconds ago with the sequence continued (moving
// from one control to the next), in which case it shows at once. Shown,
// the tooltip fades in (0 s by default), stays (10 s) and fades out (1 s)
// as one three-phase animation of its alpha. A newer request takes over a
// waiting or running one. A change of the overlay's frame hides the
// tooltip at once. Placement, with P the pointer, R the control's bounds
// and (w, h) the tooltip's size: x = P.x within [R.x, R.x + R.w], y = P.y
// - h - 20 within [R.y - 2h, R.y + R.h + h], then moved inside the right
// and top edges of the overlay (not the left or bottom ones).
//
// Notifier. showNotifier sizes a panel around the text (or to the
// background, when that is larger), stretches the background to it
// keeping its edges, places it by position (0 centred, 1 bottom right, 2
// top right, 4 top left; 3 leaves the frame as it was) and fades it in. A
// second showNotifier while the first is still fading in is ignored.
//
// Timers are the transactions' delays and durations: no timer object
// exists. Every thread-safe call may run on any thread; the labels and
// parts made on first use, the notifier position and font are guarded by
// the render manager's mutex, which the render side holds while it
// commits.
//
// Properties (keys 29 to 40; others go to NGLRenderTree):
//   29 tooltip label (NGLTextLabel)          30, 31, 32 tooltip fade-in, show, fade-out time (NNumber float)
//   33 tooltip control (a sprite: show its tooltip; NNumber bool: hide it,
//      continuing the sequence when true; anything else hides)
//   34 continue the tooltip sequence (pending entries only; reads false)
//   35 notifier busy (pending entries only)
//   36 device screen rect, 37 view port (NGLRectValue; the view port also
//      goes to the state manager)           38 notifier text offset (NNumber float)
//   39 notifier margin (NGLMarginValue)      40 cursor position (NGLNPointValue)
#pragma once

#include <cstdint>

#include "NBitmap.h"
#include "NColor.h"
#include "NFont.h"
#include "NGLRenderTree.h"
#include "NGLTextLabel.h"
#include "NGLTypes.h"
#include "NString.h"

N_DECLARE_CLASSNAME(MGLTooltipSource);

// What the overlay asks of a control whose tooltip it shows.
class MGLTooltipSource : public NMixin<MGLTooltipSource, MGLTooltipSource_className> {
public:
    // Render side: the tooltip text, or null.
    virtual NSmartPtr<NString> tooltipTextNonatomic() const = 0;
};

typedef int32_t NGLNotifierPosition;
enum : int32_t {
    NGLNotifierPositionCenter = 0,
    NGLNotifierPositionBottomRight = 1,
    NGLNotifierPositionTopRight = 2,
    NGLNotifierPositionNone = 3,
    NGLNotifierPositionTopLeft = 4,
};

N_DECLARE_CLASSNAME(NGLNotifierRenderer);

enum : int32_t {
    NGLNotifierRendererTooltipPropKey = 29,
    NGLNotifierRendererTooltipFadeInTimePropKey = 30,
    NGLNotifierRendererTooltipShowTimePropKey = 31,
    NGLNotifierRendererTooltipFadeOutTimePropKey = 32,
    NGLNotifierRendererTooltipControlPropKey = 33,
    NGLNotifierRendererContinueTooltipSeqPropKey = 34,
    NGLNotifierRendererNotifierBusyPropKey = 35,
    NGLNotifierRendererDeviceScreenRectPropKey = 36,
    NGLNotifierRendererViewPortPropKey = 37,
    NGLNotifierRendererNotifierTextOffsetPropKey = 38,
    NGLNotifierRendererNotifierMarginPropKey = 39,
    NGLNotifierRendererCursorPositionPropKey = 40,
    NGLNotifierRendererLastPropKey = 40,
};

class NGLNotifierRenderer : public NInherits<NGLNotifierRenderer, NGLRenderTree, NGLNotifierRenderer_className> {
public:
    NGLNotifierRenderer();

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render tree's, then the clear mask becomes 0.
    void setRenderManager(NGLRenderManager* renderManager) override;
    // Only the render manager: the scales come through the render
    // manager's scale setters.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void setFrameNonatomic(const NRect& frame) override;
    // The debug label's text, laid out in the overlay's frame.
    virtual void setTextForDebugLabel(NString* text);

    // ------------------------------------------------ settings, any thread
    NRect deviceScreenRect() const;
    void setDeviceScreenRect(const NRect& rect);
    NRect viewPort() const;
    void setViewPort(const NRect& rect);
    NPoint cursorPosition() const;
    void setCursorPosition(const NPoint& point);
    float tooltipFadeInTime() const;
    void setTooltipFadeInTime(float seconds);
    float tooltipShowTime() const;
    void setTooltipShowTime(float seconds);
    float tooltipFadeOutTime() const;
    void setTooltipFadeOutTime(float seconds);
    float notifierTextOffset() const;
    void setNotifierTextOffset(float offset);
    NGLMargin notifierMargin() const;
    void setNotifierMargin(const NGLMargin& margin);
    // The font of the notifier label: at once when the label exists, else
    // kept for the label the next notifier makes.
    void setNotifierFont(NFont* font);

    // -------------------------------------------------- tooltips, any thread
    void showTooltipForControl(NGLSprite* control);
    void hideTooltipForControl(NGLSprite* control);
    void updateTooltipForControl(NGLSprite* control);
    // `continueSequence`: the next control within 0.5 s shows at once.
    void hideTooltip(bool continueSequence);
    NSmartPtr<NGLTextLabel> tooltip() const;
    // None while a hide request is pending.
    NSmartPtr<NGLSprite> tooltipControl() const;
    bool isTooltipControl(NGLSprite* control) const;
    bool shouldContinueTooltipSeq() const;

    // ----------------------------------------------------- labels
    // Made on first use: the frame-rate label hidden, the debug label
    // shown, both on a white background.
    NSmartPtr<NGLTextLabel> fpsLabel();
    NSmartPtr<NGLTextLabel> debugLabel();
    // Render side, while the frame-rate label exists.
    void setFPSForFPSLabel(float framesPerSecond);
    void layoutLabel(NGLTextLabel* label, const NRect& rect);
    void layoutLabelNonatomic(NGLTextLabel* label, const NRect& rect);
    // The frame-rate label if it was made, without making it.
    NSmartPtr<NGLTextLabel> existingFPSLabel() const;

    // ----------------------------------------------------- notifier
    void showNotifier(NBitmap* background, NBitmap* image, NString* text, NGLNotifierPosition position,
                      float fadeInTime);
    void showNotifierAutohide(NBitmap* background, NBitmap* image, NString* text, NGLNotifierPosition position,
                              float fadeInTime, float showTime, float fadeOutTime);
    void hideNotifier(float fadeOutTime);
    // The notifier's parts once made, else null.
    NSmartPtr<NGLTextLabel> notifierLabel() const;
    NSmartPtr<NGLSprite> notifierImageSprite() const;

    // ----------------------------------------------------- render side
    void showTooltipNonatomic();
    void hideTooltipNonatomic(bool continueSequence);
    void updateTooltipNonatomic();
    NGLSprite* tooltipControlNonatomic() const { return m_tooltipControl; }
    NGLTextLabel* tooltipNonatomic() const { return m_tooltipLabel; }
    const NPoint& cursorPositionNonatomic() const { return m_cursorPosition; }

    // Fixed settings of the tooltip.
    static constexpr float kTooltipDelay = 1.0f;
    static constexpr float kTooltipFontSize = 12.0f;
    static constexpr float kTooltipInset = 5.0f;
    static constexpr float kTooltipContinueWindow = 0.5f;

private:
    float floatValue(int key) const;
    NRect rectValue(int key) const;
    void postTooltipControl(NObject* value, float delay);
    NSmartPtr<NGLTextLabel> makeCornerLabel(bool thread);
    // The origin of a panel of size (w, h) at the position in the frame;
    // false for a position that places nothing.
    bool originForPosition(NGLNotifierPosition position, const NRect& frame, double w, double h,
                           const NGLMargin& margin, NPoint& origin) const;

    NSmartPtr<NGLTextLabel> m_tooltipLabel;
    NSmartPtr<NGLSprite> m_tooltipControl;
    float m_tooltipFadeInTime = 0;
    float m_tooltipShowTime = 10;
    float m_tooltipFadeOutTime = 1;
    NSmartPtr<NColor> m_tooltipBackgroundColor;

    // Made and read under the render manager's mutex.
    NSmartPtr<NGLTextLabel> m_notifierLabel;
    NSmartPtr<NGLSprite> m_notifierImageSprite;
    NSmartPtr<NFont> m_notifierFont;
    NGLNotifierPosition m_notifierPosition = NGLNotifierPositionCenter;
    NSmartPtr<NGLTextLabel> m_debugLabel;
    NSmartPtr<NGLTextLabel> m_fpsLabel;

    float m_notifierTextOffset = 10;
    NGLMargin m_notifierMargin{0, 0, 0, 0};
    NRect m_deviceScreenRect{{0, 0}, {0, 0}};
    NRect m_viewPort{{0, 0}, {0, 0}};
    NPoint m_cursorPosition{0, 0};
};
