// Recognizes a pan: acceptable touches, within the recognizer's touch
// counts, that travel more than 15 points in directions no more than
// about 50 degrees apart (cosine 0.6426). The translation is measured
// from each touch's first location with y counted upwards (start y minus
// current y), so moving up on a screen whose y grows downwards gives a
// positive y; of several touches, each coordinate takes the move of
// largest magnitude.
//
// Once recognized it delivers a pan event of phase began at the first
// touch's location with translation and velocity (0, 0), then one of
// phase changed for every event, with the translation since recognition
// and a velocity resampled at most 60 times a second (between samples the
// last velocity is repeated), and one of phase ended when the touches end
// or their number leaves the allowed range. Touches moving apart before
// recognition fail the pan and log "PAN VECTOR TWISTED!!1".
//
// Priority 1: a pan outranks a tap.
#pragma once

#include <vector>

#include "NGLGestureRecognizer.h"
#include "NGeometry.h"

class NArray;

N_DECLARE_CLASSNAME(NGLPanRecognizer);

class NGLPanRecognizer : public NInherits<NGLPanRecognizer, NGLTouchCountedRecognizer, NGLPanRecognizer_className> {
public:
    int32_t priority() const override { return 1; }
    NGLGestureState tryRecognizeMultitouch(NGLMultiTouchEvent* event) override;

    // The first acceptable touch's location and the combined translation;
    // false when the touches twist apart or their number is outside the
    // touch counts (the translation is then (0, 0)). A touch seen for the
    // first time gets its start point.
    bool calcCurrentTranslation(NArray* touches, NPoint& location, NPoint& translation);
    static double lengthOfVector(const NPoint& vector);
    // True when either vector has length 0 or they point within the limit
    // of each other.
    static bool vectorsParallel(const NPoint& first, const NPoint& second);

private:
    void sendPan(const NPoint& location, NGLEventPhase phase, const NPoint& translation, const NPoint& velocity);

    std::vector<NPoint> m_startPoints;
    NPoint m_currentTranslation{0, 0};
    NPoint m_startLocation{0, 0};
    NPoint m_reportedTranslation{0, 0};
    NPoint m_velocity{0, 0};
    double m_sampleTime = 0;
};
