// Recognizes a long press: fingers (within the recognizer's touch counts)
// that stay down, none travelling more than 20 points, for 0.7 s.
//
// The wait is an animation of the recognizer's own property 1 from 0 to 1
// over 0.7 s, posted through the render manager's transactions; it only
// advances while frames are committed, and the long press is recognized
// during the commit that brings the value to 1: a long-press event of
// phase began goes to the object then. Every later event delivers phase
// changed, until a finger that was down when the wait began lifts or goes
// (phase ended, and the recognizer fails). Moving a finger too far, or too
// few or too many fingers, during the wait cancels it without an event;
// more fingers than the maximum at any time fail with phase ended. When
// every touch has ended the recognizer is possible again.
//
// Events carry the mean of the fingers' locations and their number.
// Priority 2: a recognized long press silences lower gestures.
#pragma once

#include "NGLGestureRecognizer.h"
#include "NGeometry.h"
#include "NMutableArray.h"

class NArray;

N_DECLARE_CLASSNAME(NGLLongPressRecognizer);

enum : int32_t {
    // The wait's progress, 0 to 1 (NNumber float).
    NGLLongPressRecognizerTimerPropKey = 1,
};

class NGLLongPressRecognizer
    : public NInherits<NGLLongPressRecognizer, NGLTouchCountedRecognizer, NGLLongPressRecognizer_className> {
public:
    NGLLongPressRecognizer();

    int32_t priority() const override { return 2; }
    NGLGestureState tryRecognizeMultitouch(NGLMultiTouchEvent* event) override;
    // Key 1 only (no base is asked): a value of at least 1 recognizes.
    bool setValueForProp(NObject* value, int key) override;
    // Every timer value counts: one of 1 or more recognizes the press.
    bool keepsEveryChangeOfProp(int key) const override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    // Adds the new touches and drops the fingers that ended.
    void updateFingers(NArray* touches);
    // The mean of the fingers' locations (the last one without fingers).
    NPoint getGestureLocation();
    // A finger of the wait's start has ended or gone.
    bool longPressSimpleFailometer() const;
    // The same, or such a finger travelled too far; false without fingers.
    bool longPressStrongFailometer() const;
    // Stops tracking: no wait running, no fingers; the state stays.
    void reset();

private:
    void startTimer();
    void cancelTimer();
    void sendLongPress(NGLEventPhase phase);

    NSmartPtr<NMutableArray> m_fingers;
    NSmartPtr<NMutableArray> m_startFingers;
    bool m_timerRunning = false;
    NPoint m_location{0, 0};
    int64_t m_fingerCount = 0;
    float m_timerValue = 0;
};
