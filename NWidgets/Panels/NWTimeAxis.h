// The time axis: the chart's time slider. A placed panel holding three
// buttons (first timestamp, play or pause, last timestamp), a ticked
// slider with one tick per timestamp, a row of timestamp titles drawn into
// the panel's bitmap, and an optional tooltip bubble riding above the
// slider's handle with the current title.
//
// The slider drives the chart's time index through MWTimeAxisDrivenDelegate:
// while its position changes (also at each frame of an animated move) the
// chart gets the fractional index and, on the main thread, a data refresh;
// when a drag ends the slider's position is rounded to a whole index.
//
// Commands (play or pause, stop, first, last, next, previous) run at once
// under the render manager's mutex (key 25). Playback moves tick by tick,
// with a pause between steps, or sweeps the whole time line in
// animationTime seconds; it ends at the last tick. Every stop counts
// (stopCount, 0 to 10000, then 0 again) and a data refresh carries the
// count it was made with: one made before a later stop is dropped.
//
// Titles: thinned with NWHelper::clampTickCount so that two drawn titles
// are at least minTickSpacing (or a title's width) apart; each drawn title
// is centred under the handle's centre at its tick. labelsLayout 1 draws
// only the first and the last title, other non-zero values thin first.
// labelsPosition 0 puts the row at the top of the bitmap, reaching past the
// ticks' length; any other value puts it under the buttons and the track,
// in the row of the titles' height that setFrame keeps above the bottom
// padding, so that neither the track nor a tick crosses a title.
//
// Only tick shape 0 exists: another is logged ("Tick shape not supported")
// and ignored.
//
// Properties (render side): 22 right-to-left (NNumber bool), 23 titles
// (NArray), 24 reposition the tooltip, 25 command (NNumber int), 26 data
// refresh (NWTimeAxisIndexHolder), 27 end of a playback step.
//
// Settings dictionary, after the panel's keys: "tooltip" (nested),
// "font.name", "font.size", "tickColor", "labelsColor", "tickSize.width",
// "tickSize.height", "tickOffset", "labelsOffset", "tickShape",
// "labelsLayout", "labelsPosition", "minTickSpacing", "delayTime",
// "jumpTime", "autohideTooltip", "playTimelineStepByStep", "animationTime".
#pragma once

#include <cstdint>

#include "MWTimeAxisDrivenDelegate.h"
#include "NArray.h"
#include "NFont.h"
#include "NGLButton.h"
#include "NGLDiscreteSlider.h"
#include "NWPlaced.h"
#include "NWTooltip.h"

N_DECLARE_CLASSNAME(NWTimeAxis);
N_DECLARE_CLASSNAME(NWTimeAxisIndexHolder);

enum : int32_t {
    NWTimeAxisRightToLeftPropKey = 22,
    NWTimeAxisTitlesPropKey = 23,
    NWTimeAxisTooltipPositionPropKey = 24,
    NWTimeAxisControlPropKey = 25,
    NWTimeAxisIndexHolderPropKey = 26,
    NWTimeAxisStepEndedPropKey = 27,
};

// Durations by number: 0 is 0.2 s, 1 is 0.1 s, 2 is 0, 3 is 0.3 s, 4 is
// 0.4 s, 5 is 0.5 s; any other value 0.3 s.
typedef int32_t NWTimeAxisAnimateTime;
typedef int32_t NWTimeAxisTickShape;

// A data refresh on its way to the render side: the fractional index, the
// end index and the stop count it was made with.
class NWTimeAxisIndexHolder : public NInherits<NWTimeAxisIndexHolder, NObject, NWTimeAxisIndexHolder_className> {
public:
    NWTimeAxisIndexHolder(double index, int32_t endIndex, int32_t stopCount)
        : index(index), endIndex(endIndex), stopCount(stopCount)
    {
    }
    const double index;
    const int32_t endIndex;
    const int32_t stopCount;
};

class NWTimeAxis : public NInherits<NWTimeAxis, NWPlaced, NWTimeAxis_className> {
public:
    enum NWTimeAxisControl : int32_t {
        ControlPlay = 0,
        ControlStop = 1,
        ControlFirst = 2,
        ControlLast = 3,
        ControlNext = 4,
        ControlPrevious = 5,
    };

    NWTimeAxis();
    ~NWTimeAxis() override;

    bool setValueForProp(NObject* value, int key) override;
    // Play controls, index changes and step ends each reach the axis.
    bool keepsEveryChangeOfProp(int key) const override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void setVisible(bool visible) override;
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;
    // False while the time axis is not displayed, else the sprite's test.
    bool pointInObject(const NPoint& point) const override;
    // Render side. The first pass that shows the axis after it was hidden
    // marks it displayed at once and asks the chart for a layout: one made
    // while it was not displayed yet gave it no height, a strip too thin to
    // hold (or be hit on) its buttons and slider.
    NTransform prepare(NGLPrepareInfo* info) override;
    void setFrame(const NRect& frame) override;
    void drawRect(const NRect& rect, NBitmapCanvas* canvas) override;
    void updateData() override;
    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

    void setDelegates(MWChartSettingsDelegate* chartSettings, MWTimeAxisDrivenDelegate* timeAxisDriven);
    MWTimeAxisDrivenDelegate* timeAxisDrivenDelegate() const { return m_timeAxisDrivenDelegate; }

    // Bitmaps. A button shows once both of its bitmaps are given.
    void setBeginButtonBitmaps(NBitmap* normal, NBitmap* pushed);
    void setEndButtonBitmaps(NBitmap* normal, NBitmap* pushed);
    void setPlayButtonBitmaps(NBitmap* normal, NBitmap* pushed);
    void setPauseButtonBitmaps(NBitmap* normal, NBitmap* pushed);
    void setHandlerBitmap(NBitmap* bitmap);
    void setBitmaps(NBitmap* beginNormal, NBitmap* beginPushed, NBitmap* endNormal, NBitmap* endPushed,
                    NBitmap* playNormal, NBitmap* playPushed, NBitmap* pauseNormal, NBitmap* pausePushed,
                    NBitmap* track, NBitmap* handler);

    // Look.
    void setTickColor(NColor* color);
    NColor* tickColor() const { return m_tickColor; }
    void setTickOffset(float offset);
    float tickOffset() const { return m_tickOffset; }
    void setTickSize(NSize size);
    NSize tickSize() const { return m_tickSize; }
    void setTickShape(NWTimeAxisTickShape shape);
    NWTimeAxisTickShape tickShape() const { return m_tickShape; }
    void setLabelsColor(NColor* color);
    NColor* labelsColor() const { return m_labelsColor; }
    void setFont(NFont* font);
    NFont* font() const { return m_font; }
    float labelsOffset() const { return m_labelsOffset; }
    void setLabelsOffset(float offset) { m_labelsOffset = offset; }
    int32_t labelsLayout() const { return m_labelsLayout; }
    void setLabelsLayout(int32_t layout) { m_labelsLayout = layout; }
    int32_t labelsPosition() const { return m_labelsPosition; }
    void setLabelsPosition(int32_t position) { m_labelsPosition = position; }
    float minTickSpacing() const { return m_minTickSpacing; }
    void setMinTickSpacing(float spacing) { m_minTickSpacing = spacing; }
    float animationTime() const { return m_animationTime; }
    void setAnimationTime(float seconds) { m_animationTime = seconds; }
    NWTimeAxisAnimateTime delayTime() const { return m_delayTime; }
    void setDelayTime(NWTimeAxisAnimateTime time) { m_delayTime = time; }
    NWTimeAxisAnimateTime jumpTime() const { return m_jumpTime; }
    void setJumpTime(NWTimeAxisAnimateTime time) { m_jumpTime = time; }
    bool playTimelineStepByStep() const { return m_playTimelineStepByStep; }
    void setPlayTimelineStepByStep(bool stepByStep) { m_playTimelineStepByStep = stepByStep; }
    bool autohideTooltip() const { return m_autohideTooltip; }
    // A plain field; the public layer repositions and shows the tooltip.
    void setAutohideTooltip(bool autohide) { m_autohideTooltip = autohide; }

    // Parts.
    NGLButton* beginButton() const { return m_beginButton; }
    NGLButton* endButton() const { return m_endButton; }
    NGLButton* playButton() const { return m_playButton; }
    NGLTickedSlider* slider() const { return m_slider; }
    NWTooltip* tooltip() const { return m_tooltip; }
    void setTooltip(NWTooltip* tooltip);
    void updateTooltipPosition(float index);
    NRect rectForLabel();
    NRect rectForLabelNonatomic();

    // Layout.
    float height();
    float minimalWidth();
    NSize testSize(float contentScale, float fontScale);
    NSize getStrSize(NString* text, NFont* font);
    void drawAxisLabels(const NRect& rect, NBitmapCanvas* canvas, float contentScale, float fontScale);

    // State.
    int32_t startIndex() const { return m_startIndex; }
    int32_t endIndex() const { return m_endIndex; }
    int32_t currentIndex() const { return m_currentIndex; }
    bool playing() const { return m_playing; }
    int32_t stopCount() const { return m_stopCount; }

    // Commands.
    void play(NSmartPtr<NGLControl> control);
    void startPlaying();
    void stop();
    void stopPlaying();
    void sliderTouched(NSmartPtr<NGLControl> control);
    void goToBeginning(NSmartPtr<NGLControl> control);
    void goToFirstTick();
    void goToEnd(NSmartPtr<NGLControl> control);
    void goToLastTick();
    void goToNextTick();
    void goToPreviousTick();
    void setCurrentIndex(int32_t index);
    void controlAxis(NWTimeAxisControl command);
    static float resolveDuration(NWTimeAxisAnimateTime time);
    void animateToNextTick(float duration, float delay);
    void timeIndexDidChange(NSmartPtr<NGLSlider> slider);
    void timeIndexDidEndChanging(NSmartPtr<NGLSlider> slider);
    void performDelegateUpdateDataInMainThreadByDoubleIndex(double index, int32_t endIndex, int32_t stopCount);
    void didEndAnimateTimeline(NSmartPtr<NGLObject> object, int key);
    void performDidEndAnimateTimelineInMainThread();
    // Main thread: the chart lays its widgets out again (see prepare).
    void relayoutOnceDisplayed();
    void reportDidEndAnimateTimeline();
    void updateTooltipPositionNonatomic(float index);

private:
    void command(NWTimeAxisControl command);
    void releaseParts();
    NIntSize normalBitmapSize(NGLButton* button) const;
    NIntSize handlerBitmapSize() const;
    void showPlayLook(bool pause);
    bool rightToLeft() const;

    NSmartPtr<NGLButton> m_beginButton;
    NSmartPtr<NGLButton> m_endButton;
    NSmartPtr<NGLButton> m_playButton;
    NSmartPtr<NGLTickedSlider> m_slider;
    NSmartPtr<NWTooltip> m_tooltip;
    NSmartPtr<NBitmap> m_playBitmap, m_playPushedBitmap, m_pauseBitmap, m_pausePushedBitmap;
    MWTimeAxisDrivenDelegate* m_timeAxisDrivenDelegate = nullptr; // not owned
    bool m_playing = false;
    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_tickColor;
    NSmartPtr<NColor> m_labelsColor;
    NSize m_tickSize{12, 12};
    float m_tickOffset = 0;
    float m_labelsOffset = 0;
    NWTimeAxisTickShape m_tickShape = 0;
    int32_t m_labelsLayout = 0;
    int32_t m_labelsPosition = 0;
    bool m_autohideTooltip = true;
    NSize m_labelSize{0, 0};
    bool m_labelSizeMeasured = false;
    int32_t m_startIndex = 0, m_endIndex = 0, m_currentIndex = 0;
    float m_minTickSpacing = 32;
    NWTimeAxisAnimateTime m_delayTime = 2;
    NWTimeAxisAnimateTime m_jumpTime = 3;
    bool m_playTimelineStepByStep = true;
    float m_animationTime = 3;
    bool m_usingRightToLeftNonatomic = false;
    NSmartPtr<NArray> m_timestampTitlesNonatomic;
    int32_t m_stopCount = 0;
};
