// Point analyzers: read an array of points and return new points that
// describe them, never changing the given ones. They measure a step
// dimension (the independent variable) and a value dimension.
//
// GrafonOLSTrendDetector: the two end points of the least-squares trend
// line (an empty array, logged, when every point shares one step).
// GrafonPeakDetector: the points that stand out from the moving mean of
// their neighbourhood.
#pragma once

#include <cstdint>

#include "GrafonDataSmoother.h"
#include "NInherits.h"

class NArray;
class NMutableArray;
class GrafonPoint;
class GrafonPointState;

N_DECLARE_CLASSNAME(GrafonPointAnalyzer);
N_DECLARE_CLASSNAME(GrafonOLSTrendDetector);
N_DECLARE_CLASSNAME(GrafonPeakDetector);

class GrafonPointAnalyzer : public NInherits<GrafonPointAnalyzer, NObject, GrafonPointAnalyzer_className> {
public:
    // State index -1 analyzes every state.
    virtual NSmartPtr<NMutableArray> analyzePoints(NArray* points, int64_t stateIndex) = 0;

    static double getValue(GrafonPoint* point, int64_t stateIndex, GrafonValues key);

    GrafonValues m_stepDimension = 1;
    GrafonValues m_valueDimension = 2;
};

class GrafonOLSTrendDetector
    : public NInherits<GrafonOLSTrendDetector, GrafonPointAnalyzer, GrafonOLSTrendDetector_className> {
public:
    static NSmartPtr<GrafonOLSTrendDetector> olsTrendDetector();
    NSmartPtr<NMutableArray> analyzePoints(NArray* points, int64_t stateIndex) override;
    // False when the steps have no spread (no trend line).
    bool calcTrend(double* slope, double* intercept, NArray* points, int64_t stateIndex);
    NSmartPtr<GrafonPointState> pointState(double slope, double intercept, GrafonPointState* state);
};

class GrafonPeakDetector : public NInherits<GrafonPeakDetector, GrafonPointAnalyzer, GrafonPeakDetector_className> {
public:
    static NSmartPtr<GrafonPeakDetector> peakDetector();
    NSmartPtr<NMutableArray> analyzePoints(NArray* points, int64_t stateIndex) override;
    void findExtremums(NArray* points, int64_t stateIndex);
    void scanPoints(NArray* points, int64_t stateIndex, NMutableArray* output);

    bool m_findMinima = true;
    bool m_findMaxima = true;
    bool m_absoluteThreshold = false;
    double m_threshold = 0.3;
    uint64_t m_windowWidth = 5;
    double m_minValue = 0;
    double m_maxValue = 0;
};
