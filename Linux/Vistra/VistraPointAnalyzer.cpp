/*
 * Runs a core analyzer over public points and turns its answer back into public points. The shared
 * path gathers the core point of each usable input element into a core array, runs the core
 * analyzer on it, keeps the core points of the result and hands them to convertResult, where a
 * subclass decides which public objects the caller gets. Settings have no copy here: the accessors
 * read and write the core analyzer itself. A subclass constructor must therefore assign that
 * analyzer before anything else is called, since the accessors use it without a null test.
 */
#include "VistraPointAnalyzer.h"

#include "GrafonPoint.h"
#include "GrafonPointAnalyzer.h"
#include "NMutableArray.h"
#include "VistraPoint.h"
#include "VistraSettingCheck.h"
#include "internal/VistraAccess.h"
#include "internal/VistraCore.h"
#include "internal/VistraSmootherAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

namespace {

// Codes 1 to 6 by the table of the header; any other code is x.
GrafonValues coreDimension(uint64_t code)
{
    // Each result is a single bit, and the bits do not follow the order of the public codes: Open
    // (3) gives 4096 while Low (5) gives 1024. A shift by the code could not replace the table.
    switch (code) {
    case VistraValueDimensionY:
        return 2;
    case VistraValueDimensionZ:
        return 4;
    case VistraValueDimensionOpen:
        return 4096;
    case VistraValueDimensionHigh:
        return 8192;
    case VistraValueDimensionLow:
        return 1024;
    case VistraValueDimensionClose:
        return 2048;
    // VistraValueDimensionX has no case of its own: 0 and an unknown code such as 7 both end here.
    default:
        return 1;
    }
}

GrafonPeakDetector* peakDetector3D(const VistraPeakDetector& detector)
{
    // The accessors below use this pointer untested; they rely on the VistraPeakDetector
    // constructor having assigned a GrafonPeakDetector.
    return NQueryClass<GrafonPeakDetector>(AnalyzerAccess::analyzer3D(detector));
}

} // namespace

VistraPointAnalyzer::VistraPointAnalyzer() = default;

VistraPointAnalyzer::~VistraPointAnalyzer() = default;

void VistraPointAnalyzer::assignAnalyzer3D(GrafonPointAnalyzer* analyzer) { assignCore(m_analyzer3D, analyzer); }

uint64_t VistraPointAnalyzer::stepDimension() const
{
    return VistraTypesConverter::convertChartValue(m_analyzer3D.get()->m_stepDimension);
}

void VistraPointAnalyzer::setStepDimension(uint64_t dimension)
{
    m_analyzer3D.get()->m_stepDimension = coreDimension(dimension);
}

uint64_t VistraPointAnalyzer::valueDimension() const
{
    return VistraTypesConverter::convertChartValue(m_analyzer3D.get()->m_valueDimension);
}

void VistraPointAnalyzer::setValueDimension(uint64_t dimension)
{
    m_analyzer3D.get()->m_valueDimension = coreDimension(dimension);
}

VistraPointAnalyzer::Points VistraPointAnalyzer::analyzePoints(const Points& points) const
{
    // -1 can stand for "no index" because a real index starts at 0.
    return analyze(points, -1);
}

VistraPointAnalyzer::Points VistraPointAnalyzer::analyzePoints(const Points& points, uint64_t stateIndex) const
{
    return analyze(points, static_cast<int64_t>(stateIndex));
}

VistraPointAnalyzer::Points VistraPointAnalyzer::analyze(const Points& points, int64_t stateIndex) const
{
    // Skipped elements close up, so {A, null, B} reaches the core as {A, B}. A position in this
    // array may thus differ from the position in `points`, and results have to be matched by
    // object.
    NSmartPtr<NMutableArray> input = NMutableArray::mutableArray();
    for (const std::shared_ptr<VistraPoint>& point : points)
        if (point)
            if (GrafonPoint* point3D = PointAccess::point3D(*point))
                input->addObject(point3D);
    NSmartPtr<NMutableArray> result = m_analyzer3D.get()->analyzePoints(input.get(), stateIndex);
    std::vector<GrafonPoint*> result3D;
    // A null result leaves result3D empty; convertResult still runs and answers an empty list.
    if (result)
        for (uint64_t i = 0; i < result->count(); ++i)
            if (GrafonPoint* point3D = NQueryClass<GrafonPoint>(result->objectAtIndexNR(i)))
                result3D.push_back(point3D);
    // The core points stay alive through `result` while they are wrapped.
    return convertResult(result3D, points);
}

std::shared_ptr<VistraOLSTrendDetector> VistraOLSTrendDetector::create()
{
    return std::make_shared<VistraOLSTrendDetector>();
}

// The factory's smart pointer is a temporary that lives until the end of this statement, long
// enough for assignAnalyzer3D to take its own reference.
VistraOLSTrendDetector::VistraOLSTrendDetector() { assignAnalyzer3D(GrafonOLSTrendDetector::olsTrendDetector().get()); }

VistraPointAnalyzer::Points VistraOLSTrendDetector::convertResult(const std::vector<GrafonPoint*>& result,
                                                                  const Points&) const
{
    Points answer;
    // The ends of the line are new core points that no input element wraps, so each gets a new
    // public point and the input is ignored.
    for (GrafonPoint* point3D : result)
        answer.push_back(PointAccess::createWithPoint3D(point3D));
    return answer;
}

std::shared_ptr<VistraPeakDetector> VistraPeakDetector::create() { return std::make_shared<VistraPeakDetector>(); }

VistraPeakDetector::VistraPeakDetector() { assignAnalyzer3D(GrafonPeakDetector::peakDetector().get()); }

bool VistraPeakDetector::findMin() const { return peakDetector3D(*this)->m_findMinima; }

void VistraPeakDetector::setFindMin(bool find) { peakDetector3D(*this)->m_findMinima = find; }

bool VistraPeakDetector::findMax() const { return peakDetector3D(*this)->m_findMaxima; }

void VistraPeakDetector::setFindMax(bool find) { peakDetector3D(*this)->m_findMaxima = find; }

bool VistraPeakDetector::absoluteThreshold() const { return peakDetector3D(*this)->m_absoluteThreshold; }

void VistraPeakDetector::setAbsoluteThreshold(bool absolute) { peakDetector3D(*this)->m_absoluteThreshold = absolute; }

double VistraPeakDetector::threshold() const { return peakDetector3D(*this)->m_threshold; }

void VistraPeakDetector::setThreshold(double threshold)
{
    // A refused value leaves the earlier threshold in force.
    if (internal::acceptedSetting(threshold))
        peakDetector3D(*this)->m_threshold = threshold;
}

uint64_t VistraPeakDetector::windowWidth() const { return peakDetector3D(*this)->m_windowWidth; }

void VistraPeakDetector::setWindowWidth(uint64_t width) { peakDetector3D(*this)->m_windowWidth = width; }

VistraPointAnalyzer::Points VistraPeakDetector::convertResult(const std::vector<GrafonPoint*>& result,
                                                              const Points& original) const
{
    // The application's own objects: for each core point, the first input
    // element that wraps that very object.
    Points answer;
    // The outer loop runs over the result to keep the core's order; each core point costs a scan
    // of the input.
    for (GrafonPoint* point3D : result)
        for (const std::shared_ptr<VistraPoint>& point : original)
            if (point && PointAccess::point3D(*point) == point3D) {
                answer.push_back(point);
                // Without the break, an input of {A, B, A} would answer A twice for one core
                // result.
                break;
            }
    return answer;
}

} // namespace vistra
