// Recognizes a pinch: two acceptable fingers (the first two in event
// order) whose distance changes by more than 20 points while their
// midpoint stays within 20 points of the line through them where they
// started. A midpoint that drifts farther first fails the pinch ("PINCH
// DEFLECTION FAIL" is logged, with "PINCH DEFLECTION is %f" for every
// measure before).
//
// Once recognized it delivers, for every event, a zoom event (two touches,
// scale = current distance / distance at recognition) and a pan event
// (one touch, translation of the midpoint since recognition with y counted
// upwards), both at the midpoint: phase began at recognition, changed
// after, and ended at the last midpoint with the last scale when the
// fingers lift or the pair is lost. Priority 0.
#pragma once

#include "NGLGestureRecognizer.h"
#include "NGeometry.h"

class NArray;

N_DECLARE_CLASSNAME(NGLPinchRecognizer);

class NGLPinchRecognizer : public NInherits<NGLPinchRecognizer, NGLMultiTouchRecognizer, NGLPinchRecognizer_className> {
public:
    NGLPinchRecognizer();
    ~NGLPinchRecognizer() override;

    NGLGestureState tryRecognizeMultitouch(NGLMultiTouchEvent* event) override;

    // Keeps or finds the two tracked fingers; with a pair, their midpoint
    // and distance (also kept as the last ones) and true.
    bool calculateSpan(NArray* touches, NPoint& middle, double& span);
    NPoint getMiddle() const;
    double getLen() const;
    // The line through the two tracked fingers becomes the start line.
    void updateLine();

    double scale() const { return m_scale; }

private:
    void releaseTouches();
    void deliverPair(const NPoint& middle, NGLEventPhase phase, double velocity);

    NSmartPtr<NGLTouch> m_firstTouch;
    NSmartPtr<NGLTouch> m_secondTouch;
    double m_startSpan = 0;
    double m_strikeSpan = 0;
    double m_scale = 0;
    double m_lastSpan = 0;
    double m_lastTime = 0;
    NPoint m_lastMiddle{0, 0};
    NPoint m_panOrigin{0, 0};
    // a x + b y + c = 0 through the fingers at the start, and sqrt(a² + b²).
    double m_lineA = 0, m_lineB = 0, m_lineC = 0, m_lineNorm = 0;
};
