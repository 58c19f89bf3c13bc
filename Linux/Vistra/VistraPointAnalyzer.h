// Point analyzers read an array of points and answer another array:
//  - VistraOLSTrendDetector: new points, the two ends of the least-squares
//    trend line of the value over the step (none when every point shares
//    one step);
//  - VistraPeakDetector: those of the given point objects themselves that
//    stand out from the moving mean of their neighbourhood, in the order
//    the core finds them.
// Null elements of the input are skipped. analyzePoints without a state
// index analyzes every state of the points; with one, that state only.
//
// stepDimension and valueDimension are value-dimension codes (below);
// a code the table does not know is stored as x and reads back 0.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class GrafonPoint;
class GrafonPointAnalyzer;

namespace vistra {

class VistraPoint;
struct AnalyzerAccess;

// The components of a point state an analyzer can measure.
enum VistraValueDimension : uint64_t {
    VistraValueDimensionX = 0,
    VistraValueDimensionY = 1,
    VistraValueDimensionZ = 2,
    VistraValueDimensionOpen = 3,
    VistraValueDimensionHigh = 4,
    VistraValueDimensionLow = 5,
    VistraValueDimensionClose = 6,
};

class VISTRA_EXPORT VistraPointAnalyzer {
public:
    typedef std::vector<std::shared_ptr<VistraPoint>> Points;

    virtual ~VistraPointAnalyzer();
    VistraPointAnalyzer(const VistraPointAnalyzer&) = delete;
    VistraPointAnalyzer& operator=(const VistraPointAnalyzer&) = delete;

    // X for a new analyzer.
    uint64_t stepDimension() const;
    void setStepDimension(uint64_t dimension);
    // Y for a new analyzer.
    uint64_t valueDimension() const;
    void setValueDimension(uint64_t dimension);

    Points analyzePoints(const Points& points) const;
    Points analyzePoints(const Points& points, uint64_t stateIndex) const;

protected:
    VistraPointAnalyzer();
    // Takes a reference to the core analyzer and drops the one held before.
    void assignAnalyzer3D(GrafonPointAnalyzer* analyzer);
    // The public answer for the core one; `original` is the analyzed input.
    virtual Points convertResult(const std::vector<GrafonPoint*>& result, const Points& original) const = 0;

private:
    Points analyze(const Points& points, int64_t stateIndex) const;

    friend struct AnalyzerAccess;
    CoreRef<GrafonPointAnalyzer> m_analyzer3D;
};

class VISTRA_EXPORT VistraOLSTrendDetector : public VistraPointAnalyzer {
public:
    static std::shared_ptr<VistraOLSTrendDetector> create();
    VistraOLSTrendDetector();

protected:
    Points convertResult(const std::vector<GrafonPoint*>& result, const Points& original) const override;
};

class VISTRA_EXPORT VistraPeakDetector : public VistraPointAnalyzer {
public:
    static std::shared_ptr<VistraPeakDetector> create();
    VistraPeakDetector();

    // Both true for a new detector.
    bool findMin() const;
    void setFindMin(bool find);
    bool findMax() const;
    void setFindMax(bool find);
    // Whether threshold is a value (true) or a fraction of the range between
    // the smallest and largest value (false, the default).
    bool absoluteThreshold() const;
    void setAbsoluteThreshold(bool absolute);
    // 0.3 for a new detector.
    double threshold() const;
    void setThreshold(double threshold);
    // The neighbourhood in points; 5 for a new detector.
    uint64_t windowWidth() const;
    void setWindowWidth(uint64_t width);

protected:
    Points convertResult(const std::vector<GrafonPoint*>& result, const Points& original) const override;
};

} // namespace vistra
