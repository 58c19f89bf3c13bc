// Recognizes taps: every touch goes down and up again within 0.3 s, each
// travelling at most 20 points, with a number of fingers within the
// recognizer's touch counts. A tap that starts within 0.3 s of the last
// one's end and lies within 30 points of the sequence's first tap counts
// as the next tap of a multi-tap; otherwise the count starts again at 1.
//
// In counting mode 0 (the default) every tap is delivered, with tap count
// 1, and the count starts again once it reaches the required tap count. In
// counting mode 1 a tap event, with the required tap count, is delivered
// only when the count reaches it; the taps before wait in state possible.
// The required tap count is 1 unless set.
//
// The tap event goes to the object at the mean of the fingers' locations,
// with the number of fingers as its touch count. Priority 0.
#pragma once

#include <cstdint>

#include "NGLGestureRecognizer.h"
#include "NGeometry.h"
#include "NMutableArray.h"

class NArray;

N_DECLARE_CLASSNAME(NGLTapRecognizer);

class NGLTapRecognizer : public NInherits<NGLTapRecognizer, NGLTouchCountedRecognizer, NGLTapRecognizer_className> {
public:
    NGLTapRecognizer();

    NGLGestureState tryRecognizeMultitouch(NGLMultiTouchEvent* event) override;

    int32_t requiredTapCount() const { return m_requiredTapCount; }
    void setRequiredTapCount(int32_t count) { m_requiredTapCount = count; }
    int32_t countingMode() const { return m_countingMode; }
    void setCountingMode(int32_t mode) { m_countingMode = mode; }
    // Taps counted in the running sequence.
    int32_t tapCount() const { return m_tapCounter; }

    // The steps, in the order a tap takes them.
    // Adds every touch of the array not yet among the fingers.
    void updateFingers(NArray* touches);
    // The mean of the fingers' current locations (summed in float).
    NPoint getTapLocation() const;
    // Counts the tap into the running sequence or starts a new one.
    void startTapUpdate();
    // True when the tap failed: held too long, too few or too many
    // fingers, or a finger travelled too far.
    bool failometer() const;
    void sendTap();

private:
    void restartSequence();

    int32_t m_requiredTapCount = 1;
    int32_t m_tapCounter = 0;
    double m_startTime = 0;
    double m_endTime = 0;
    NSmartPtr<NMutableArray> m_fingers;
    NPoint m_lastTapLocation;
    int32_t m_countingMode = 0;
};
